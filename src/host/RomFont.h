// The character ROM fonts of the emulated VGA, 256 glyphs each in PC code order, generated
// at build time from the system's console fonts (tools/romfont). One byte per glyph row,
// bit 7 = leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace quill {

// 8x16 text-mode font: glyph c at bytes c*16 .. c*16+15.
extern const std::array<std::uint8_t, 4096> romFont8x16;

// 8x8 font of the graphics modes: glyph c at bytes c*8 .. c*8+7.
extern const std::array<std::uint8_t, 2048> romFont8x8;

}  // namespace quill
