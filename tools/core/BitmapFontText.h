// The 6x6 font of the graphic articles as a text drawing (content/font6x6.txt), read into
// the 1536 bytes of a BitmapFont and checked against the rules the articles' text relies on.
//
// The drawing: one block per glyph, all 256 in code order. A block is a header line,
// "glyph", the code in decimal and in hex, the PC character the code shows and its name
// ("glyph 65 0x41 A  LATIN CAPITAL LETTER A"; the blank codes 0, 32 and 255 have no
// character), followed by six rows of six characters, '#' a set pixel and '.' a clear one,
// top row first. Lines starting with ';' are comments; empty lines between blocks are
// ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill::tools {

inline constexpr int kFontGlyphs = 256;
inline constexpr int kFontRows = 6;
inline constexpr int kFontColumns = 6;

struct DrawnFont {
  std::array<std::uint8_t, kFontGlyphs * kFontRows> bytes{};  // row bytes, bit 7 leftmost
  std::array<int, kFontGlyphs * kFontRows> lineOfRow{};       // where each row is drawn, from 1
};

// Reads the drawing and checks it: the fixed glyphs' rows, bits 1 and 0 clear, the box and
// block pieces meeting the cell's edges exactly where they join (on the single and double
// centre lines), exactly the codes 0, 32 and 255 blank, letters and digits within columns
// 0..4 and rows 1..5 (i and j may dot row 0), and glyphs a reader must not confuse far enough
// apart: any two of a-z, A-Z and 0-9 differ in at least 3 of their 36 pixels (a letter and its
// own capital, and two fixed glyphs, excepted), any two of . , ; : ' " ! ? - ( ) in at least
// 2. Throws SourceError with the line and a message naming the glyph and the row ("glyph 65
// 'A', row 2: ...") or the pair ("glyph 111 'o' and glyph 97 'a' differ in 1 pixel ...") for
// the first fault.
DrawnFont readBitmapFontText(std::string_view text);

// "glyph 65 'A'"; the blank codes as "glyph 32".
std::string glyphLabel(int code);

}  // namespace quill::tools
