// The crunched text-screen decoder: one pass over the stream, each cell
// written as its byte is decoded, straight into the colour text screen.
//
//   0..15   foreground        16..23  background      24  new line
//   25 n    n+1 spaces        26 n c  n+1 of c        27  blink toggle
//   28..31  nothing           32..255 a character
//
// A new line goes to the row after the row where the line started. Cells past
// the screen's last are not stored; a code cut short by the length is not run.
#pragma once

#include <cstdint>

#include "issue/CrunchedScreen.h"

namespace quill {

class Pc;

inline constexpr int kTextScreenCells = 2000;

// Decodes `length` bytes of `source` into a text screen of 2000 two-byte
// cells (character, attribute), starting at cell `destination`.
void decodeCrunched(const std::uint8_t* source, std::uint16_t length, std::uint8_t* cells, std::uint16_t destination);

// Decodes a screen into the text buffer, starting at cell `destination`.
void uncrunchScreen(Pc& pc, const CrunchedScreen& screen, std::uint16_t destination);

}  // namespace quill
