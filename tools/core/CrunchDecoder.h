// Decodes a crunched stream the way the magazine does (a plain cell index that runs on past
// a row's end; a new line goes to 80 cells after the line's start), onto a screen without
// a bottom, and notes what the build checks need: new lines, cells per line, codes cut short.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/TextArt.h"

namespace quill::tools {

struct DecodedStream {
  TextArt screen;  // as many rows as the stream reaches
  int newLineCount = 0;
  std::vector<int> cellsPerLine;              // cells each line advances, line 0 first
  std::optional<std::size_t> cutShortOffset;  // a run code the stream's end cuts short
  std::vector<std::size_t> noOpOffsets;       // codes 28..31
};

DecodedStream decodeCrunched(const std::vector<std::uint8_t>& stream);

}  // namespace quill::tools
