/*
 * Translates a key of the host's keyboard into the emulated PC's key by looking it up in a
 * constant table. Each row pairs one SDL scan code with a PC scan code and, for the grey keys, a
 * flag for the E0 prefix. The lookup walks the table from the top and hands back the row's key, or
 * nothing when no row matches. It keeps no state between calls, so a press and its release give
 * the same PC key.
 */
#include "host/sdl/SdlKeyMap.h"

#include <array>

namespace quill {
namespace {

// One row of the table. The rows spell out this type because std::array deduces its element type
// and length from them; a bare brace list would not compile there. A key is added by adding a row,
// with no count to update.
struct SdlKey {
  // A position, not a character: on a French keyboard the key labelled A is SDL_SCANCODE_Q and so
  // gives 0x10, leaving the layout to the PC's side.
  SDL_Scancode scancode;
  // The code alone does not identify a key: keypad 7 is {0x47} and Home is {0x47, true}, so both
  // members must be compared.
  PcKey key;
};

// clang-format off
constexpr std::array kSdlKeys{
    SdlKey{SDL_SCANCODE_ESCAPE, {0x01}},
    SdlKey{SDL_SCANCODE_1, {0x02}}, SdlKey{SDL_SCANCODE_2, {0x03}},
    SdlKey{SDL_SCANCODE_3, {0x04}}, SdlKey{SDL_SCANCODE_4, {0x05}},
    SdlKey{SDL_SCANCODE_5, {0x06}}, SdlKey{SDL_SCANCODE_6, {0x07}},
    SdlKey{SDL_SCANCODE_7, {0x08}}, SdlKey{SDL_SCANCODE_8, {0x09}},
    SdlKey{SDL_SCANCODE_9, {0x0A}}, SdlKey{SDL_SCANCODE_0, {0x0B}},
    SdlKey{SDL_SCANCODE_MINUS, {0x0C}}, SdlKey{SDL_SCANCODE_EQUALS, {0x0D}},
    SdlKey{SDL_SCANCODE_BACKSPACE, {0x0E}}, SdlKey{SDL_SCANCODE_TAB, {0x0F}},
    SdlKey{SDL_SCANCODE_Q, {0x10}}, SdlKey{SDL_SCANCODE_W, {0x11}},
    SdlKey{SDL_SCANCODE_E, {0x12}}, SdlKey{SDL_SCANCODE_R, {0x13}},
    SdlKey{SDL_SCANCODE_T, {0x14}}, SdlKey{SDL_SCANCODE_Y, {0x15}},
    SdlKey{SDL_SCANCODE_U, {0x16}}, SdlKey{SDL_SCANCODE_I, {0x17}},
    SdlKey{SDL_SCANCODE_O, {0x18}}, SdlKey{SDL_SCANCODE_P, {0x19}},
    SdlKey{SDL_SCANCODE_LEFTBRACKET, {0x1A}}, SdlKey{SDL_SCANCODE_RIGHTBRACKET, {0x1B}},
    SdlKey{SDL_SCANCODE_RETURN, {0x1C}}, SdlKey{SDL_SCANCODE_LCTRL, {0x1D}},
    SdlKey{SDL_SCANCODE_A, {0x1E}}, SdlKey{SDL_SCANCODE_S, {0x1F}},
    SdlKey{SDL_SCANCODE_D, {0x20}}, SdlKey{SDL_SCANCODE_F, {0x21}},
    SdlKey{SDL_SCANCODE_G, {0x22}}, SdlKey{SDL_SCANCODE_H, {0x23}},
    SdlKey{SDL_SCANCODE_J, {0x24}}, SdlKey{SDL_SCANCODE_K, {0x25}},
    SdlKey{SDL_SCANCODE_L, {0x26}}, SdlKey{SDL_SCANCODE_SEMICOLON, {0x27}},
    SdlKey{SDL_SCANCODE_APOSTROPHE, {0x28}}, SdlKey{SDL_SCANCODE_GRAVE, {0x29}},
    SdlKey{SDL_SCANCODE_LSHIFT, {0x2A}}, SdlKey{SDL_SCANCODE_BACKSLASH, {0x2B}},
    // The key left of Enter on ISO keyboards sends the same code as \ on US ones.
    SdlKey{SDL_SCANCODE_NONUSHASH, {0x2B}},
    SdlKey{SDL_SCANCODE_Z, {0x2C}}, SdlKey{SDL_SCANCODE_X, {0x2D}},
    SdlKey{SDL_SCANCODE_C, {0x2E}}, SdlKey{SDL_SCANCODE_V, {0x2F}},
    SdlKey{SDL_SCANCODE_B, {0x30}}, SdlKey{SDL_SCANCODE_N, {0x31}},
    SdlKey{SDL_SCANCODE_M, {0x32}}, SdlKey{SDL_SCANCODE_COMMA, {0x33}},
    SdlKey{SDL_SCANCODE_PERIOD, {0x34}}, SdlKey{SDL_SCANCODE_SLASH, {0x35}},
    SdlKey{SDL_SCANCODE_RSHIFT, {0x36}}, SdlKey{SDL_SCANCODE_KP_MULTIPLY, {0x37}},
    SdlKey{SDL_SCANCODE_LALT, {0x38}}, SdlKey{SDL_SCANCODE_SPACE, {0x39}},
    SdlKey{SDL_SCANCODE_CAPSLOCK, {0x3A}},
    SdlKey{SDL_SCANCODE_F1, {0x3B}}, SdlKey{SDL_SCANCODE_F2, {0x3C}},
    SdlKey{SDL_SCANCODE_F3, {0x3D}}, SdlKey{SDL_SCANCODE_F4, {0x3E}},
    SdlKey{SDL_SCANCODE_F5, {0x3F}}, SdlKey{SDL_SCANCODE_F6, {0x40}},
    SdlKey{SDL_SCANCODE_F7, {0x41}}, SdlKey{SDL_SCANCODE_F8, {0x42}},
    SdlKey{SDL_SCANCODE_F9, {0x43}}, SdlKey{SDL_SCANCODE_F10, {0x44}},
    SdlKey{SDL_SCANCODE_NUMLOCKCLEAR, {0x45}}, SdlKey{SDL_SCANCODE_SCROLLLOCK, {0x46}},
    SdlKey{SDL_SCANCODE_KP_7, {0x47}}, SdlKey{SDL_SCANCODE_KP_8, {0x48}},
    SdlKey{SDL_SCANCODE_KP_9, {0x49}}, SdlKey{SDL_SCANCODE_KP_MINUS, {0x4A}},
    SdlKey{SDL_SCANCODE_KP_4, {0x4B}}, SdlKey{SDL_SCANCODE_KP_5, {0x4C}},
    SdlKey{SDL_SCANCODE_KP_6, {0x4D}}, SdlKey{SDL_SCANCODE_KP_PLUS, {0x4E}},
    SdlKey{SDL_SCANCODE_KP_1, {0x4F}}, SdlKey{SDL_SCANCODE_KP_2, {0x50}},
    SdlKey{SDL_SCANCODE_KP_3, {0x51}}, SdlKey{SDL_SCANCODE_KP_0, {0x52}},
    SdlKey{SDL_SCANCODE_KP_PERIOD, {0x53}}, SdlKey{SDL_SCANCODE_SYSREQ, {0x54}},
    SdlKey{SDL_SCANCODE_NONUSBACKSLASH, {0x56}},
    // F12 is the window's screenshot key, never the PC's (the plain INT 16h
    // read the magazine uses drops F11 and F12 in any case).
    SdlKey{SDL_SCANCODE_F11, {0x57}},
    // E0-prefixed keys.
    SdlKey{SDL_SCANCODE_KP_ENTER, {0x1C, true}}, SdlKey{SDL_SCANCODE_RCTRL, {0x1D, true}},
    SdlKey{SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
    SdlKey{SDL_SCANCODE_PRINTSCREEN, {0x37, true}}, SdlKey{SDL_SCANCODE_RALT, {0x38, true}},
    SdlKey{SDL_SCANCODE_PAUSE, {0x45, true}},
    SdlKey{SDL_SCANCODE_HOME, {0x47, true}}, SdlKey{SDL_SCANCODE_UP, {0x48, true}},
    SdlKey{SDL_SCANCODE_PAGEUP, {0x49, true}}, SdlKey{SDL_SCANCODE_LEFT, {0x4B, true}},
    SdlKey{SDL_SCANCODE_RIGHT, {0x4D, true}}, SdlKey{SDL_SCANCODE_END, {0x4F, true}},
    SdlKey{SDL_SCANCODE_DOWN, {0x50, true}}, SdlKey{SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    SdlKey{SDL_SCANCODE_INSERT, {0x52, true}}, SdlKey{SDL_SCANCODE_DELETE, {0x53, true}},
};
// clang-format on

}  // namespace

// The mapping cannot be run backwards: SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH both give
// 0x2B.
std::optional<PcKey> pcKeyFromSdl(SDL_Scancode scancode) {
  for (const SdlKey& entry : kSdlKeys) {
    // The first match wins, so a second row for the same scan code would never be reached. With
    // scan codes listed once, as now, the order of the rows does not matter.
    if (entry.scancode == scancode) return entry.key;
  }
  // F12 ends up here too, as do SDL_SCANCODE_UNKNOWN and keys without a row; callers must test the
  // result before using it.
  return std::nullopt;
}

}  // namespace quill
