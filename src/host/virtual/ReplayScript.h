// The scripts of the headless runner: timed input for a virtual run.
//
//   # comment
//   0      mouse 160 100
//   3000   key shift+a
//   3500.5 keydown down      # held, repeating until its keyup
//   4200   keyup down
//   5000   snap menu         # DIR/menu.png (and .txt, .attr in text mode)
//   6000   break             # Ctrl-Break
//
// One command a line (lines end with LF, CR LF or CR), each after its virtual
// time in milliseconds since the program started (decimals down to the
// microsecond; never earlier than the line before). `#` starts a comment
// anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/Messages.h"
#include "host/virtual/KeyNames.h"

namespace quill {

struct ScriptCommand {
  enum class Kind { Key, KeyDown, KeyUp, Mouse, ButtonDown, ButtonUp, Snap, Break, Close };
  Kind kind = Kind::Key;
  std::uint64_t timeUs = 0;
  int lineNumber = 0;
  ScriptKey key{};       // Key, KeyDown, KeyUp (KeyDown and KeyUp carry no modifiers)
  int mouseX = 0;        // Mouse, in the mouse driver's units: 0..639
  int mouseY = 0;        //   and 0..199
  std::string snapName;  // Snap
};

struct ReplayScript {
  std::vector<ScriptCommand> commands;  // in time order, as written
  // The time of the last command; 0 for a script without any.
  std::uint64_t lastTimeUs() const;
};

// A line the parser refuses, with its number (from 1) and what is wrong.
struct ScriptError : std::runtime_error {
  ScriptError(int line, const std::string& message) : std::runtime_error(message), lineNumber(line) {}
  int lineNumber;
};

// Throws ScriptError for the first bad line.
ReplayScript parseReplayScript(std::string_view text);

// A time in milliseconds ("1500", "12.5", "0.001") as microseconds; nullopt
// when it is not a plain non-negative decimal or is finer than a microsecond.
std::optional<std::uint64_t> parseMillisecondsAsUs(std::string_view text);

// A snap name that stays a plain file name in the output folder, NAME.attr
// included (file names are at most 255 bytes).
inline constexpr std::size_t kMaxSnapNameBytes = 250;
bool isValidSnapName(std::string_view name);

}  // namespace quill
