/*
 * Text is drawn by testing font bits one glyph row at a time and storing the lit ones through
 * putPixel, while the caller's colour cycle advances once a row, blank rows included.
 */
#include "display/BitmapFont.h"

#include "display/Palette.h"

namespace quill {

void resetTextColours(TextColourCycle& cycle) {
  cycle.colour = kFirstTextColour;
  cycle.phase = 1;
}

void drawText(Pc& pc, const BitmapFont& font, TextColourCycle& cycle, std::int16_t x, std::int16_t y,
              std::string_view text) {
  cycle.colour = kFirstTextColour;
  for (const char ch : text) {
    // The unsigned step keeps codes 128..255 from becoming negative indexes where char is signed.
    const std::size_t glyph = static_cast<unsigned char>(ch) * static_cast<std::size_t>(kGlyphRows);
    for (int row = 0; row < kGlyphRows; ++row) {
      const std::uint8_t bits = font[glyph + static_cast<std::size_t>(row)];
      for (int column = 0; column < kGlyphColumns; ++column) {
        if (bits & (0x80 >> column)) {
          putPixel(pc, static_cast<std::int16_t>(x + column), static_cast<std::int16_t>(y + row),
                   static_cast<std::uint8_t>(cycle.colour));
        }
      }
      // The colour steps after every row drawn in phase 1, so it changes every
      // other row and wraps from 39 to 35.
      if (cycle.phase == 1) ++cycle.colour;
      if (++cycle.phase == 3) cycle.phase = 1;
      // From colour 35 in phase 1, a glyph's rows get 35, 36, 36, 37, 37, 38 and the next glyph's
      // 38, 39, 39, 35, 35, 36.
      if (cycle.colour == kLastTextColour + 1) cycle.colour = kFirstTextColour;
    }
    x = static_cast<std::int16_t>(x + kGlyphColumns);
  }
}

}  // namespace quill
