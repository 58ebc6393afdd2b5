// What a crunched screen must be, as a small text file beside its art ("key value" lines,
// '#' starts a comment). Rows and columns count from 1, as the console counts them.
//
//   name title              name of the screen in the trace
//   symbol titleScreen      C++ constant the generated source defines, or instead
//   table reviewScreens 2   entry 2 (from 1) of a table of screens stored back to back
//   length 1240             stream length in bytes
//   newlines 25             number of new-line codes
//   starts-with 15 16 24 24 the stream's first bytes
//   rows 3..19              the only rows that receive cells (first and last must)
//   first-visible 3 48      on row 3, columns 1..47 are blank and column 48 is not
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

struct RowRange {
  int first = 0;
  int last = 0;
};

struct FirstVisible {
  int row = 0;
  int column = 0;
};

struct TableEntry {
  std::string symbol;
  int index = 0;  // from 1
};

struct ScreenManifest {
  std::string name;
  std::string symbol;
  std::optional<TableEntry> tableEntry;
  std::optional<int> lengthBytes;
  std::optional<int> newLineCount;
  std::vector<std::uint8_t> startsWith;
  std::optional<RowRange> rowsWithCells;
  std::vector<FirstVisible> firstVisible;
};

// Throws SourceError with the manifest's line for unknown keys and bad values; name and
// either symbol or table are required.
ScreenManifest parseScreenManifest(std::string_view text);

// Whether the manifest puts its screen where the build does: as entry `index` (from 1) of the
// table `tableSymbol`, or, with an empty tableSymbol, under a symbol of its own. Gives the
// problem, or nothing when they agree.
std::optional<std::string> placeProblem(const ScreenManifest& manifest, std::string_view tableSymbol, int index);

}  // namespace quill::tools
