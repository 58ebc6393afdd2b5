// The 6x6 bitmap font of the graphic articles, as the build compiles it from content/.
#pragma once

#include <array>
#include <cstdint>

namespace quill {

inline constexpr int kGlyphRows = 6;
inline constexpr int kGlyphColumns = 6;

// 256 glyphs in character-code order, six row bytes each, top row first; bit 7
// is the leftmost column, bits 1 and 0 are never set.
using BitmapFont = std::array<std::uint8_t, 256 * kGlyphRows>;

}  // namespace quill
