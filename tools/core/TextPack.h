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
  std::vector<LineRule> lines;  // one per line of the file, in order
  bool rejectTabs = false;      // otherwise a tab is kept as code 9
  bool rejectTrailingSpaces = false;
};

struct PackedLine {
  std::string symbol;
  std::string utf8;  // the line as written
  std::string pcBytes;
};

// Accepts LF or CR LF line ends and an optional final line end; a UTF-8 byte-order mark at
// the start is skipped. Throws SourceError with the line for bad UTF-8, characters the PC
// cannot show, control characters, failed checks and a line count that differs from the
// rules.
std::vector<PackedLine> packTextLines(std::string_view fileBytes, const TextPackRules& rules);

// The lines of a text file: LF or CR LF line ends, an optional final line end, a UTF-8
// byte-order mark at the start skipped.
std::vector<std::string_view> splitTextLines(std::string_view fileBytes);

// A character of a line that cannot become a PC byte; column counts characters from 1.
struct LineFault {
  int column = 0;
  std::string what;  // "U+20AC has no PC character"
};

// One line of UTF-8 text as PC bytes, a tab as code 9, with every character that cannot
// be converted (bad UTF-8, control characters, characters the PC cannot show, a tab when
// rejectTabs) listed and held in pcBytes as '?', so the line keeps its length.
struct PcLine {
  std::string pcBytes;
  std::vector<LineFault> faults;
};
PcLine convertUtf8Line(std::string_view line, bool rejectTabs);

// One line of UTF-8 text as PC bytes, a tab kept as code 9 unless rejectTabs. Throws
// SourceError(lineNumber, "column C: ...") for bad UTF-8, control characters and characters
// the PC cannot show; C counts characters from 1.
std::string utf8LineToPc(std::string_view line, int lineNumber, bool rejectTabs);

// Parses a rule written "symbol" or "symbol=length"; throws std::invalid_argument.
LineRule parseLineRule(std::string_view text);

}  // namespace quill::tools
