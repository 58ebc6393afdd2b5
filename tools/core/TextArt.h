// A text screen as an art file describes it: rows of 80 cells of (character, attribute), each
// marked whether the art writes it. Rows can go on past the 25th.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quill::tools {

constexpr int kScreenColumns = 80;

struct ArtCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool written = false;
};

using ArtRow = std::array<ArtCell, kScreenColumns>;

struct TextArt {
  std::vector<ArtRow> rows;
};

// Codes 0, 32 and 255 draw no foreground pixels: the cell shows only its background.
bool isBlankGlyph(std::uint8_t character);

// A cell the art leaves alone, or one that looks like it on a cleared screen: a blank glyph
// on a black background.
bool looksCleared(const ArtCell& cell);

// Whether two cells look the same on screen: both blank glyphs on the same background (the
// foreground and blink of a blank do not show), or the same character in the same attribute.
bool looksSame(const ArtCell& a, const ArtCell& b);

}  // namespace quill::tools
