// Reads Linux console fonts (PSF1 and PSF2, usually gzip-compressed): the glyph bitmaps and
// the Unicode table that says which characters each glyph shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quill::tools {

struct PsfFont {
  int widthPixels = 0;
  int heightPixels = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // one byte per row for 8-pixel-wide fonts
  std::map<char32_t, int> glyphOfCodePoint;       // single characters only, first glyph wins
  bool hasUnicodeTable = false;
};

// Parses an uncompressed PSF1 or PSF2 font; throws std::runtime_error for anything else or
// a truncated file.
PsfFont parsePsf(const std::vector<std::uint8_t>& bytes);

// Reads a file through zlib, which passes uncompressed files through unchanged.
std::vector<std::uint8_t> readGzipFile(const std::string& path);

}  // namespace quill::tools
