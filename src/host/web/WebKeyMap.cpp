/*
 * Turns the browser's name for a key position into the scan code of the emulated PC keyboard, with
 * a flag that marks the E0-prefixed keys. A constant table pairs the two, and the lookup walks it
 * from the top and returns a copy of the key found. Nothing here changes at run time, so calls may
 * come in any order. WebHost asks once for each key event, except the Alt+Enter it takes itself,
 * and leaves a key without an entry to the browser.
 */
#include "host/web/WebKeyMap.h"

#include <array>

namespace quill {
namespace {

// One row of the table. The table's length is deduced from its rows, so a new key needs only a new
// row.
struct CodeKey {
  std::string_view code;
  // The number alone does not identify a key: Enter is {0x1C} and NumpadEnter {0x1C, true}, so the
  // flag must stay with it.
  PcKey key;
};

// clang-format off
constexpr std::array kCodeKeys{
    CodeKey{"Escape", {0x01}},
    CodeKey{"Digit1", {0x02}}, CodeKey{"Digit2", {0x03}}, CodeKey{"Digit3", {0x04}},
    CodeKey{"Digit4", {0x05}}, CodeKey{"Digit5", {0x06}}, CodeKey{"Digit6", {0x07}},
    CodeKey{"Digit7", {0x08}}, CodeKey{"Digit8", {0x09}}, CodeKey{"Digit9", {0x0A}},
    CodeKey{"Digit0", {0x0B}}, CodeKey{"Minus", {0x0C}}, CodeKey{"Equal", {0x0D}},
    CodeKey{"Backspace", {0x0E}}, CodeKey{"Tab", {0x0F}},
    CodeKey{"KeyQ", {0x10}}, CodeKey{"KeyW", {0x11}}, CodeKey{"KeyE", {0x12}},
    CodeKey{"KeyR", {0x13}}, CodeKey{"KeyT", {0x14}}, CodeKey{"KeyY", {0x15}},
    CodeKey{"KeyU", {0x16}}, CodeKey{"KeyI", {0x17}}, CodeKey{"KeyO", {0x18}},
    CodeKey{"KeyP", {0x19}}, CodeKey{"BracketLeft", {0x1A}}, CodeKey{"BracketRight", {0x1B}},
    CodeKey{"Enter", {0x1C}}, CodeKey{"ControlLeft", {0x1D}},
    CodeKey{"KeyA", {0x1E}}, CodeKey{"KeyS", {0x1F}}, CodeKey{"KeyD", {0x20}},
    CodeKey{"KeyF", {0x21}}, CodeKey{"KeyG", {0x22}}, CodeKey{"KeyH", {0x23}},
    CodeKey{"KeyJ", {0x24}}, CodeKey{"KeyK", {0x25}}, CodeKey{"KeyL", {0x26}},
    CodeKey{"Semicolon", {0x27}}, CodeKey{"Quote", {0x28}}, CodeKey{"Backquote", {0x29}},
    // "Backslash" is also the key left of Enter on ISO keyboards, which sends the same code.
    CodeKey{"ShiftLeft", {0x2A}}, CodeKey{"Backslash", {0x2B}},
    CodeKey{"KeyZ", {0x2C}}, CodeKey{"KeyX", {0x2D}}, CodeKey{"KeyC", {0x2E}},
    CodeKey{"KeyV", {0x2F}}, CodeKey{"KeyB", {0x30}}, CodeKey{"KeyN", {0x31}},
    CodeKey{"KeyM", {0x32}}, CodeKey{"Comma", {0x33}}, CodeKey{"Period", {0x34}},
    CodeKey{"Slash", {0x35}}, CodeKey{"ShiftRight", {0x36}}, CodeKey{"NumpadMultiply", {0x37}},
    CodeKey{"AltLeft", {0x38}}, CodeKey{"Space", {0x39}}, CodeKey{"CapsLock", {0x3A}},
    CodeKey{"F1", {0x3B}}, CodeKey{"F2", {0x3C}}, CodeKey{"F3", {0x3D}}, CodeKey{"F4", {0x3E}},
    CodeKey{"F5", {0x3F}}, CodeKey{"F6", {0x40}}, CodeKey{"F7", {0x41}}, CodeKey{"F8", {0x42}},
    CodeKey{"F9", {0x43}}, CodeKey{"F10", {0x44}},
    CodeKey{"NumLock", {0x45}}, CodeKey{"ScrollLock", {0x46}},
    CodeKey{"Numpad7", {0x47}}, CodeKey{"Numpad8", {0x48}}, CodeKey{"Numpad9", {0x49}},
    CodeKey{"NumpadSubtract", {0x4A}},
    CodeKey{"Numpad4", {0x4B}}, CodeKey{"Numpad5", {0x4C}}, CodeKey{"Numpad6", {0x4D}},
    CodeKey{"NumpadAdd", {0x4E}},
    CodeKey{"Numpad1", {0x4F}}, CodeKey{"Numpad2", {0x50}}, CodeKey{"Numpad3", {0x51}},
    CodeKey{"Numpad0", {0x52}}, CodeKey{"NumpadDecimal", {0x53}},
    CodeKey{"IntlBackslash", {0x56}}, CodeKey{"F11", {0x57}}, CodeKey{"F12", {0x58}},
    // E0-prefixed keys.
    CodeKey{"NumpadEnter", {0x1C, true}}, CodeKey{"ControlRight", {0x1D, true}},
    CodeKey{"NumpadDivide", {0x35, true}}, CodeKey{"PrintScreen", {0x37, true}},
    CodeKey{"AltRight", {0x38, true}}, CodeKey{"Pause", {0x45, true}},
    CodeKey{"Home", {0x47, true}}, CodeKey{"ArrowUp", {0x48, true}}, CodeKey{"PageUp", {0x49, true}},
    CodeKey{"ArrowLeft", {0x4B, true}}, CodeKey{"ArrowRight", {0x4D, true}},
    CodeKey{"End", {0x4F, true}}, CodeKey{"ArrowDown", {0x50, true}}, CodeKey{"PageDown", {0x51, true}},
    CodeKey{"Insert", {0x52, true}}, CodeKey{"Delete", {0x53, true}},
};
// clang-format on

}  // namespace

// The match is exact and case-sensitive: "ArrowUp" gives {0x48, true}, while "Numpad8" gives 0x48
// without the flag.
std::optional<PcKey> pcKeyFromCode(std::string_view code) {
  // A linear search is enough for about a hundred rows at typing speed, and leaves the rows free
  // to follow the scan codes instead of the alphabet.
  for (const CodeKey& entry : kCodeKeys) {
    // The first match wins, so a second row with the same name would never be reached.
    if (entry.code == code) return entry.key;
  }
  // queueKey then queues nothing and reports the event as not taken.
  return std::nullopt;
}

}  // namespace quill
