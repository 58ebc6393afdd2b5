// Key names of the replay scripts: "a", "F5", "PgDn", "shift+tab", ...
#pragma once

#include <optional>
#include <string_view>

#include "host/Host.h"

namespace quill {

// One key of a script with the modifiers to hold around it.
struct ScriptKey {
  PcKey key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  friend bool operator==(const ScriptKey&, const ScriptKey&) = default;
};

// Parses NAME with optional prefixes "shift+", "ctrl+", "alt+" in any order,
// each at most once. NAME is a key of a US keyboard: a letter, digit or
// punctuation key (` - = [ ] \ ; ' , . /) meaning the unshifted key, or
// Enter, Esc, Space, Backspace, Tab, Up, Down, Left, Right, Home, End, PgUp,
// PgDn, Ins, Del (the grey keys), F1..F12, CapsLock, NumLock, ScrollLock,
// Shift, Ctrl, Alt (the left ones). Case does not matter. nullopt when the
// text is not such a name.
std::optional<ScriptKey> parseKeyName(std::string_view name);

}  // namespace quill
