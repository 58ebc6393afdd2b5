// The menu's arrow: 32 x 22 palette indices, drawn opaque (colour 0 too).
// Light, middle and dark grey of the magazine palette; rows 16..21 and the
// edge columns are black, so a one-column move leaves no trail.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quill {

inline constexpr int kArrowWidth = 32;
inline constexpr int kArrowHeight = 22;
// One less than the sprite's height: the last row, which is black, is not drawn.
inline constexpr int kArrowRowsDrawn = 21;

namespace arrow_detail {

inline constexpr std::array<std::string_view, 16> kDrawing = {
    "......................LL........",  //
    "......................LLL.......",  //
    "......................LMLL......",  //
    "......................LMMLL.....",  //
    ".........LLLLLLLLLLLLLLMMMLL....",  //
    ".........DMMMMMMMMMMMMMMMMMLL...",  //
    ".........DMMMMMMMMMMMMMMMMMMLL..",  //
    ".........DMMMMMMMMMMMMMMMMMMMLL.",  //
    ".........DMMMMMMMMMMMMMMMMMMDD..",  //
    ".........DMMMMMMMMMMMMMMMMMDD...",  //
    ".........DDDDDDDDDDDDDDMMMDD....",  //
    "......................DMMDD.....",  //
    "......................DMDD......",  //
    "......................DDD.......",  //
    "......................DD........",  //
    "......................D.........",  //
};

// Any other character, the dot included, gives black, so a mistyped letter leaves a hole instead
// of an error.
constexpr std::uint8_t colourOf(char c) { return c == 'L' ? 19 : c == 'M' ? 22 : c == 'D' ? 25 : 0; }

// The array starts zeroed and the drawing fills 16 of its 22 rows, so the rest stay black. For
// example, row 4, column 9 is 'L' and goes to index 4 * 32 + 9 = 137 as 19.
constexpr std::array<std::uint8_t, kArrowWidth * kArrowHeight> build() {
  std::array<std::uint8_t, kArrowWidth * kArrowHeight> pixels{};
  for (std::size_t row = 0; row < kDrawing.size(); ++row) {
    for (std::size_t column = 0; column < kArrowWidth; ++column) {
      pixels[row * kArrowWidth + column] = colourOf(kDrawing[row][column]);
    }
  }
  return pixels;
}

// At column 130 the sprite covers 130..161. Moving to 131 uncovers column 130, which still holds
// sprite column 0; moving back uncovers 162, which holds sprite column 31. Both must therefore be
// black.
constexpr bool edgesAreBlack(const std::array<std::uint8_t, kArrowWidth * kArrowHeight>& pixels) {
  for (int row = 0; row < kArrowHeight; ++row) {
    if (pixels[static_cast<std::size_t>(row * kArrowWidth)] != 0) return false;
    if (pixels[static_cast<std::size_t>(row * kArrowWidth + kArrowWidth - 1)] != 0) return false;
  }
  return true;
}

// build() reads 32 characters of each row, so a longer row would lose its tail unnoticed. A row
// left out of the array is an empty view and fails here too.
constexpr bool rowsAreThirtyTwoWide() {
  for (const std::string_view row : kDrawing) {
    if (row.size() != kArrowWidth) return false;
  }
  return true;
}

}  // namespace arrow_detail

inline constexpr std::array<std::uint8_t, kArrowWidth* kArrowHeight> kCursorSprite = arrow_detail::build();

static_assert(arrow_detail::rowsAreThirtyTwoWide(), "every arrow row is 32 pixels");
static_assert(arrow_detail::edgesAreBlack(kCursorSprite), "columns 0 and 31 of the arrow are black");

}  // namespace quill
