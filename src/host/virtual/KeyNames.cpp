/*
 * Turns a key name from a replay script into a key code plus modifier flags. parseKeyName strips
 * modifier prefixes from the front of the text one at a time, then looks up what remains in a
 * fixed table. Both steps compare through equalsIgnoringCase, which folds ASCII letters only and
 * expects its second argument in lower case.
 */
#include "host/virtual/KeyNames.h"

#include <array>
#include <cstddef>

namespace quill {
namespace {

// One row of the table. The name must be in lower case, since only the script's text is folded; a
// capital letter here would never match.
struct NamedKey {
  std::string_view name;
  PcKey key;
};

// clang-format off
constexpr std::array kNamedKeys{
    NamedKey{"a", {0x1E}}, NamedKey{"b", {0x30}}, NamedKey{"c", {0x2E}},
    NamedKey{"d", {0x20}}, NamedKey{"e", {0x12}}, NamedKey{"f", {0x21}},
    NamedKey{"g", {0x22}}, NamedKey{"h", {0x23}}, NamedKey{"i", {0x17}},
    NamedKey{"j", {0x24}}, NamedKey{"k", {0x25}}, NamedKey{"l", {0x26}},
    NamedKey{"m", {0x32}}, NamedKey{"n", {0x31}}, NamedKey{"o", {0x18}},
    NamedKey{"p", {0x19}}, NamedKey{"q", {0x10}}, NamedKey{"r", {0x13}},
    NamedKey{"s", {0x1F}}, NamedKey{"t", {0x14}}, NamedKey{"u", {0x16}},
    NamedKey{"v", {0x2F}}, NamedKey{"w", {0x11}}, NamedKey{"x", {0x2D}},
    NamedKey{"y", {0x15}}, NamedKey{"z", {0x2C}},
    NamedKey{"1", {0x02}}, NamedKey{"2", {0x03}}, NamedKey{"3", {0x04}},
    NamedKey{"4", {0x05}}, NamedKey{"5", {0x06}}, NamedKey{"6", {0x07}},
    NamedKey{"7", {0x08}}, NamedKey{"8", {0x09}}, NamedKey{"9", {0x0A}},
    NamedKey{"0", {0x0B}},
    NamedKey{"`", {0x29}}, NamedKey{"-", {0x0C}}, NamedKey{"=", {0x0D}},
    NamedKey{"[", {0x1A}}, NamedKey{"]", {0x1B}}, NamedKey{"\\", {0x2B}},
    NamedKey{";", {0x27}}, NamedKey{"'", {0x28}}, NamedKey{",", {0x33}},
    NamedKey{".", {0x34}}, NamedKey{"/", {0x35}},
    NamedKey{"enter", {0x1C}}, NamedKey{"esc", {0x01}},
    NamedKey{"space", {0x39}}, NamedKey{"backspace", {0x0E}},
    NamedKey{"tab", {0x0F}},
    NamedKey{"up", {0x48, true}}, NamedKey{"down", {0x50, true}},
    NamedKey{"left", {0x4B, true}}, NamedKey{"right", {0x4D, true}},
    NamedKey{"home", {0x47, true}}, NamedKey{"end", {0x4F, true}},
    NamedKey{"pgup", {0x49, true}}, NamedKey{"pgdn", {0x51, true}},
    NamedKey{"ins", {0x52, true}}, NamedKey{"del", {0x53, true}},
    NamedKey{"f1", {0x3B}}, NamedKey{"f2", {0x3C}}, NamedKey{"f3", {0x3D}},
    NamedKey{"f4", {0x3E}}, NamedKey{"f5", {0x3F}}, NamedKey{"f6", {0x40}},
    NamedKey{"f7", {0x41}}, NamedKey{"f8", {0x42}}, NamedKey{"f9", {0x43}},
    NamedKey{"f10", {0x44}}, NamedKey{"f11", {0x57}}, NamedKey{"f12", {0x58}},
    NamedKey{"capslock", {0x3A}}, NamedKey{"numlock", {0x45}},
    NamedKey{"scrolllock", {0x46}},
    NamedKey{"shift", {0x2A}}, NamedKey{"ctrl", {0x1D}}, NamedKey{"alt", {0x38}},
};
// clang-format on

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `lowerName` is already lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerName) {
  if (text.size() != lowerName.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lowerAscii(text[i]) != lowerName[i]) return false;
  }
  return true;
}

// Removes `lowerPrefix` from the front of `text` when it is there.
bool takePrefix(std::string_view& text, std::string_view lowerPrefix) {
  // Only the front is compared, so "Shift+Tab" matches "shift+" and leaves "Tab". A mismatch
  // leaves the text as it was.
  if (text.size() < lowerPrefix.size() || !equalsIgnoringCase(text.substr(0, lowerPrefix.size()), lowerPrefix)) {
    return false;
  }
  text.remove_prefix(lowerPrefix.size());
  return true;
}

}  // namespace

// For "ctrl+shift+F5" the loop sets ctrl, then shift, and the table gives 0x3F for "F5". A bare
// "shift" has no plus sign, so it is not taken as a prefix and is found as a key of its own.
std::optional<ScriptKey> parseKeyName(std::string_view name) {
  ScriptKey result;
  for (;;) {
    // Points at the flag of the prefix just taken, so that one test below refuses a repeat of any
    // of the three.
    bool* modifier = nullptr;
    if (takePrefix(name, "shift+")) {
      modifier = &result.shift;
    } else if (takePrefix(name, "ctrl+")) {
      modifier = &result.ctrl;
    } else if (takePrefix(name, "alt+")) {
      modifier = &result.alt;
    } else {
      break;
    }
    if (*modifier) return std::nullopt;  // the same prefix twice
    *modifier = true;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (equalsIgnoringCase(name, named.name)) {
      result.key = named.key;
      return result;
    }
  }
  // Reached by an empty rest, as in "shift+", and by shifted characters such as "!", which have no
  // row.
  return std::nullopt;
}

}  // namespace quill
