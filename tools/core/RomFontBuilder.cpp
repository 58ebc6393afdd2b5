/*
 * Brings glyphs from different origins under one key, the Unicode character, and assembles a ROM
 * font from them. glyphSourceFromPsf and parseDrawnGlyphs each produce a GlyphSource, one from a
 * parsed font and one from text drawings. buildRomFont then turns each PC code into its character
 * and asks the sources in the order given, so the caller's order sets the priority. It returns a
 * font only when every code that is not forced blank has been found.
 */
#include "core/RomFontBuilder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/SourceError.h"
#include "host/Cp437.h"

namespace quill::tools {
namespace {

constexpr int kGlyphCount = 256;
const char* const kBlankLabel = "blank";

// Code page 865 (Nordic) differs from 437 in three codes.
char32_t cp865CodePoint(std::uint8_t slot) {
  switch (slot) {
    case 0x9B: return 0x00F8;  // o with stroke
    case 0x9D: return 0x00D8;  // O with stroke
    case 0xAF: return 0x00A4;  // currency sign
    default: return pcGlyphToUnicode(slot);
  }
}

bool isForcedBlank(int code) { return code == 0 || code == ' ' || code == 0xFF; }

std::string hexCode(int code) {
  // Holds two digits and the terminator, enough for the codes 0..255 passed here.
  char text[4];
  std::snprintf(text, sizeof text, "%02X", code);
  return text;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

GlyphSource glyphSourceFromPsf(const PsfFont& font, const std::string& label, const std::string& slotCodePage) {
  if (font.widthPixels != 8) {
    throw std::runtime_error(label + ": glyphs are " + std::to_string(font.widthPixels) + " pixels wide, not 8");
  }
  GlyphSource source{label, font.heightPixels, {}};
  // A named code page takes precedence: the font's own table is then not consulted, even if it has
  // one.
  if (slotCodePage.empty()) {
    if (!font.hasUnicodeTable) {
      throw std::runtime_error(label +
                               ": the font has no Unicode table; name the code page its "
                               "glyphs follow");
    }
    for (const auto& [codePoint, glyph] : font.glyphOfCodePoint) {
      // The table readers stop at the last glyph, so each number stored in the map is a valid
      // index here.
      source.glyphOfCodePoint.emplace(codePoint, font.glyphs[static_cast<std::size_t>(glyph)]);
    }
    return source;
  }
  if (slotCodePage != "cp437" && slotCodePage != "cp865") {
    throw std::runtime_error(label + ": unknown code page '" + slotCodePage + "' (cp437, cp865)");
  }
  // Slots 0 and 255 are blank aliases of the space and the no-break space: leave them out.
  for (int slot = 1; slot < 255 && slot < static_cast<int>(font.glyphs.size()); ++slot) {
    const auto code = static_cast<std::uint8_t>(slot);
    // The key is the character the slot really shows. With cp865, slot 0x9B is filed under U+00F8,
    // so it serves whichever PC code maps to that character, not code 0x9B as such.
    const char32_t codePoint = slotCodePage == "cp865" ? cp865CodePoint(code) : pcGlyphToUnicode(code);
    source.glyphOfCodePoint.emplace(codePoint, font.glyphs[static_cast<std::size_t>(slot)]);
  }
  return source;
}

GlyphSource parseDrawnGlyphs(std::string_view text, int heightPixels, const std::string& label) {
  GlyphSource source{label, heightPixels, {}};
  std::vector<std::string_view> lines;
  // The <= lets text that ends in a newline, or is empty, yield a last empty line; start then
  // moves past the size and ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    start = end + 1;
  }
  std::array<bool, kGlyphCount> seen{};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const int lineNumber = static_cast<int>(i) + 1;
    // Applies only between glyphs. Inside a drawing '#' is a pixel, and an empty line or a comment
    // there is an error.
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line.size() < 2 || !isHexDigit(line[0]) || !isHexDigit(line[1]) || (line.size() > 2 && line[2] != ' ')) {
      throw SourceError(lineNumber, "expected a glyph's code in two hex digits");
    }
    const int code = std::stoi(std::string(line.substr(0, 2)), nullptr, 16);
    if (seen[static_cast<std::size_t>(code)]) {
      throw SourceError(lineNumber, "code " + hexCode(code) + " is drawn twice");
    }
    seen[static_cast<std::size_t>(code)] = true;
    std::vector<std::uint8_t> glyph;
    for (int row = 0; row < heightPixels; ++row) {
      const std::size_t rowLine = i + 1 + static_cast<std::size_t>(row);
      const int rowNumber = static_cast<int>(rowLine) + 1;
      // The length test on lines comes first, so a drawing cut off by the end of the text is
      // reported at the row where it stops.
      if (rowLine >= lines.size() || lines[rowLine].size() != 8 ||
          lines[rowLine].find_first_not_of(".#") != std::string_view::npos) {
        throw SourceError(rowNumber, "glyph " + hexCode(code) + " row " + std::to_string(row + 1) +
                                         ": expected 8 characters of '.' and '#'");
      }
      std::uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        if (lines[rowLine][static_cast<std::size_t>(x)] == '#') {
          // The leftmost pixel is the highest bit: "#......#" gives 0x80 | 0x01 = 0x81.
          bits |= static_cast<std::uint8_t>(0x80 >> x);
        }
      }
      glyph.push_back(bits);
    }
    source.glyphOfCodePoint.emplace(pcGlyphToUnicode(static_cast<std::uint8_t>(code)), std::move(glyph));
    // Steps over the pixel rows, and the loop's own ++i goes on to the next line. With 8 rows and
    // the code at index 4, i becomes 12 and then 13. Without this, rows starting with '#' would
    // pass as comments and others would fail as codes.
    i += static_cast<std::size_t>(heightPixels);
  }
  return source;
}

BuiltFont buildRomFont(int heightPixels, const std::vector<GlyphSource>& sources) {
  for (const GlyphSource& source : sources) {
    if (source.heightPixels != heightPixels) {
      throw std::runtime_error(source.label + ": glyphs are " + std::to_string(source.heightPixels) +
                               " rows high, not " + std::to_string(heightPixels));
    }
  }
  BuiltFont font;
  // The zero fill is what makes the forced blanks blank, since nothing is copied for them.
  font.bytes.assign(static_cast<std::size_t>(kGlyphCount * heightPixels), 0);
  std::string missing;
  for (int code = 0; code < kGlyphCount; ++code) {
    if (isForcedBlank(code)) {
      font.origin[static_cast<std::size_t>(code)] = kBlankLabel;
      continue;
    }
    const char32_t codePoint = pcGlyphToUnicode(static_cast<std::uint8_t>(code));
    for (const GlyphSource& source : sources) {
      const auto found = source.glyphOfCodePoint.find(codePoint);
      if (found != source.glyphOfCodePoint.end()) {
        // Each code owns heightPixels bytes from code * heightPixels on; with 16 rows, code 0x41
        // starts at byte 1040.
        std::copy(found->second.begin(), found->second.end(),
                  font.bytes.begin() + static_cast<std::ptrdiff_t>(code * heightPixels));
        font.origin[static_cast<std::size_t>(code)] = source.label;
        break;
      }
    }
    // An empty origin means that no source supplied the code, so sources need a label that is not
    // empty. The codes are gathered so that one error names all the gaps.
    if (font.origin[static_cast<std::size_t>(code)].empty()) {
      missing += " " + hexCode(code);
    }
  }
  if (!missing.empty()) {
    throw std::runtime_error("no source has a glyph for code(s)" + missing + "; draw them in the drawn-glyph file");
  }
  return font;
}

}  // namespace quill::tools
