// Turns a UTF-8 text file of lines into PC bytes (code page 437), one constant per line, with
// the checks the build asks for. Spaces are kept exactly as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

struct LineRule {
  std::string symbol;
  std::optional<int> exactLength;  // in characters (= PC bytes)
};

struct TextPackRules {
  std::vector<LineRule> lines;      // one per line of the file, in order
  bool rejectTabs = false;          // otherwise a tab is kept as code 9
  bool rejectTrailingSpaces = false;
};

struct PackedLine {
  std::string symbol;
  std::string utf8;     // the line as written
  std::string pcBytes;
};

// Accepts LF or CR LF line ends and an optional final line end; a UTF-8 byte-order mark at
// the start is skipped. Throws SourceError with the line for bad UTF-8, characters the PC
// cannot show, control characters, failed checks and a line count that differs from the
// rules.
std::vector<PackedLine> packTextLines(std::string_view fileBytes, const TextPackRules& rules);

// Parses a rule written "symbol" or "symbol=length"; throws std::invalid_argument.
LineRule parseLineRule(std::string_view text);

}  // namespace quill::tools
