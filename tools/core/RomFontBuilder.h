// Builds a 256-glyph ROM font in PC code order from glyph sources searched in order: for
// each code, the first source that has a glyph for the code's Unicode character supplies
// it. Codes 0, 32 and 255 are blank whatever the sources hold.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/PsfFont.h"

namespace quill::tools {

struct GlyphSource {
  std::string label;
  int heightPixels = 0;
  std::map<char32_t, std::vector<std::uint8_t>> glyphOfCodePoint;
};

// The font's own Unicode table, or, for a font without one, the code page its glyph slots
// follow ("cp437" or "cp865"; empty when it has a table). Throws std::runtime_error when the
// font is not 8 pixels wide or lacks both.
GlyphSource glyphSourceFromPsf(const PsfFont& font, const std::string& label, const std::string& slotCodePage);

// Glyphs drawn as text: a line with the code in two hex digits (anything after it is a
// comment), then one line per pixel row of 8 characters, '#' for a set pixel and '.' for a
// clear one. '#' lines start comments. Throws SourceError with the line.
GlyphSource parseDrawnGlyphs(std::string_view text, int heightPixels, const std::string& label);

struct BuiltFont {
  std::vector<std::uint8_t> bytes;      // 256 * height
  std::array<std::string, 256> origin;  // label of the source of each code
};

// Throws std::runtime_error listing the codes no source has.
BuiltFont buildRomFont(int heightPixels, const std::vector<GlyphSource>& sources);

}  // namespace quill::tools
