// The 6x6 bitmap font of the graphic articles and its colour-cycling text
// renderer: each glyph row is drawn in one of the reds 35..39, stepping on
// every other row, so every line shows narrow bands that shift from one
// character to the next.
#pragma once

#include <cstdint>
#include <string_view>

#include "issue/BitmapFont.h"

namespace quill {

class Pc;

inline constexpr std::uint8_t kFirstTextColour = 35;
inline constexpr std::uint8_t kLastTextColour = 39;

// The renderer's colour cycle, one per run.
struct TextColourCycle {
  std::int16_t colour = kFirstTextColour;  // for the next glyph row
  std::int16_t phase = 1;                  // 1 or 2: the colour steps after a row drawn in phase 1
};

// Sets the cycle to its start: once, when the run begins.
void resetTextColours(TextColourCycle& cycle);

// Draws text with its first cell's top-left pixel at (x, y), one 6-pixel cell
// a byte; lit bits go through putPixel in the cycle's colour, clear bits leave
// the screen as it is. Every byte is a glyph; nothing is clipped.
void drawText(Pc& pc, const BitmapFont& font, TextColourCycle& cycle, std::int16_t x, std::int16_t y,
              std::string_view text);

}  // namespace quill
