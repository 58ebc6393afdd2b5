/*
 * Checks the way from console fonts to the 256-glyph ROM fonts, first with fonts made up in memory
 * and then on the generated fonts themselves. psf1Font and psf2Font build the bytes of a font,
 * parsePsf reads them, glyphSourceFromPsf turns the result into glyphs keyed by code point, and
 * buildRomFont picks a glyph for each PC code from a list of such sources. In the made-up console
 * fonts glyph g is filled with the byte g, so the contents of a glyph tell which slot it came
 * from.
 */
#include "core/RomFontBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PsfFont.h"
#include "core/SourceError.h"
#include "host/Cp437.h"
#include "host/RomFont.h"

namespace quill::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Glyph = std::vector<std::uint8_t>;

// Low byte first; the casts keep eight bits each, so 0x0391 is stored as 91 03.
void appendLe16(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Takes the value eight bits at a time from the low end, so 0x864AB572 is stored as 72 B5 4A 86.
void appendLe32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// 256 glyphs of height 8, glyph g filled with byte g; table entries as given (UTF-16 words
// for PSF1), glyphs without an entry end at once.
Bytes psf1Font(const std::vector<std::vector<std::uint16_t>>& tableOfGlyph) {
  // Two magic bytes, the mode and the glyph height. Mode 0x02 announces a Unicode table after the
  // glyphs; the bit for 512 glyphs is clear, so the font must hold exactly 256.
  Bytes bytes = {0x36, 0x04, 0x02, 8};
  for (int glyph = 0; glyph < 256; ++glyph) {
    bytes.insert(bytes.end(), 8, static_cast<std::uint8_t>(glyph));
  }
  for (int glyph = 0; glyph < 256; ++glyph) {
    if (glyph < static_cast<int>(tableOfGlyph.size())) {
      for (std::uint16_t word : tableOfGlyph[static_cast<std::size_t>(glyph)]) {
        appendLe16(bytes, word);
      }
    }
    // 0xFFFF closes the entry of each glyph, also of those beyond the given table. psf1Font({})
    // therefore has a well-formed table that names no code point.
    appendLe16(bytes, 0xFFFF);
  }
  return bytes;
}

// The same glyphs in the PSF2 layout, where the table is UTF-8 text. 0xFF closes an entry and 0xFE
// opens a sequence; neither byte can occur in UTF-8.
Bytes psf2Font(const std::vector<std::string>& utf8OfGlyph) {
  Bytes bytes;
  appendLe32(bytes, 0x864AB572);
  // In order: version, header size, flags (1 for a Unicode table), glyph count, bytes per glyph,
  // height and width. The header size of 32 is the magic plus these seven fields of four bytes.
  for (std::uint32_t field : {0u, 32u, 1u, 256u, 8u, 8u, 8u}) {  // version .. width
    appendLe32(bytes, field);
  }
  for (int glyph = 0; glyph < 256; ++glyph) {
    bytes.insert(bytes.end(), 8, static_cast<std::uint8_t>(glyph));
  }
  for (int glyph = 0; glyph < 256; ++glyph) {
    if (glyph < static_cast<int>(utf8OfGlyph.size())) {
      const std::string& text = utf8OfGlyph[static_cast<std::size_t>(glyph)];
      bytes.insert(bytes.end(), text.begin(), text.end());
    }
    bytes.push_back(0xFF);
  }
  return bytes;
}

Glyph glyphFilled(std::uint8_t value, int height = 8) { return Glyph(static_cast<std::size_t>(height), value); }

TEST(RomFontBuilder, ReadsPsf1UnicodeTablesSkippingSequences) {
  std::vector<std::vector<std::uint16_t>> table(0x43);
  table[0x41] = {0x0041, 0x0391};          // A and Greek Alpha share a glyph
  // 0xFFFE opens a sequence, and the code points after it describe one combined character. Mapping
  // them singly would show an accented B wherever a plain one is asked for.
  table[0x42] = {0xFFFE, 0x0042, 0x0301};  // only a sequence: B with acute
  table[0x01] = {0x263A};
  table[0x02] = {0x263A};  // claimed twice: the first glyph wins
  const PsfFont font = parsePsf(psf1Font(table));
  EXPECT_EQ(font.heightPixels, 8);
  EXPECT_EQ(font.glyphs.size(), 256u);
  EXPECT_EQ(font.glyphOfCodePoint.at(U'A'), 0x41);
  EXPECT_EQ(font.glyphOfCodePoint.at(U'Α'), 0x41);
  EXPECT_EQ(font.glyphOfCodePoint.at(U'☺'), 0x01);
  EXPECT_EQ(font.glyphOfCodePoint.count(U'B'), 0u);
  EXPECT_EQ(font.glyphOfCodePoint.count(0x0301), 0u);
}

TEST(RomFontBuilder, ReadsPsf2UnicodeTables) {
  std::vector<std::string> table(0xB1);
  table[0x01] = "\xE2\x98\xBA";  // ☺
  table[0xB0] =
      "\xE2\x96\x91"
      "\xFE"
      "x\xCC\x81";  // ░, then a sequence
  table[0x61] = "a";
  const PsfFont font = parsePsf(psf2Font(table));
  EXPECT_EQ(font.widthPixels, 8);
  EXPECT_EQ(font.glyphOfCodePoint.at(U'☺'), 0x01);
  EXPECT_EQ(font.glyphOfCodePoint.at(U'░'), 0xB0);
  EXPECT_EQ(font.glyphOfCodePoint.at(U'a'), 0x61);
  // The x stands after 0xFE, so it belongs to the sequence and gets no glyph of its own.
  EXPECT_EQ(font.glyphOfCodePoint.count(U'x'), 0u);
}

TEST(RomFontBuilder, RejectsWhatIsNotAFont) {
  EXPECT_THROW(parsePsf(Bytes{1, 2, 3, 4, 5}), std::runtime_error);
  Bytes cut = psf1Font({});
  // The header still promises 256 glyphs of 8 bytes, 2048 in all, but only 96 bytes are left after
  // it.
  cut.resize(100);
  EXPECT_THROW(parsePsf(cut), std::runtime_error);
  PsfFont noTable = parsePsf(psf1Font({}));
  noTable.hasUnicodeTable = false;
  EXPECT_THROW(glyphSourceFromPsf(noTable, "plain", ""), std::runtime_error);
  EXPECT_THROW(glyphSourceFromPsf(noTable, "plain", "cp1252"), std::runtime_error);
}

// With a code page named, the slot number decides the character. Slot 9B is ø in code page 865 and
// ¢ in 437, so the same font must give the glyph filled with 9B to a different code point each
// time.
TEST(RomFontBuilder, CodePageSlotsFollowTheirCodePage) {
  const PsfFont font = parsePsf(psf1Font({}));
  const GlyphSource cp865 = glyphSourceFromPsf(font, "nordic", "cp865");
  EXPECT_EQ(cp865.glyphOfCodePoint.at(U'ø'), glyphFilled(0x9B));
  EXPECT_EQ(cp865.glyphOfCodePoint.count(U'¢'), 0u);  // 437's 9B is not in 865
  EXPECT_EQ(cp865.glyphOfCodePoint.at(U'░'), glyphFilled(0xB0));
  EXPECT_EQ(cp865.glyphOfCodePoint.at(U' '), glyphFilled(0x20));  // slot 0 is no space
  const GlyphSource cp437 = glyphSourceFromPsf(font, "us", "cp437");
  EXPECT_EQ(cp437.glyphOfCodePoint.at(U'¢'), glyphFilled(0x9B));
}

TEST(RomFontBuilder, FirstSourceWinsAndBlanksAreForced) {
  GlyphSource all{"all", 8, {}};
  GlyphSource better{"better", 8, {}};
  // Gives this source a glyph for every PC code, so the build cannot fail for a missing one and
  // any other byte in the result must come from elsewhere.
  for (int code = 0; code < 256; ++code) {
    all.glyphOfCodePoint[pcGlyphToUnicode(static_cast<std::uint8_t>(code))] = glyphFilled(0x11);
  }
  better.glyphOfCodePoint[U'A'] = glyphFilled(0x22);
  // Code 255 is the no-break space in code page 437. The glyph offered for it here must lose to
  // the forced blank, though its source comes first.
  better.glyphOfCodePoint[U'\u00A0'] = glyphFilled(0x33);
  const BuiltFont font = buildRomFont(8, {better, all});
  EXPECT_EQ(font.bytes.size(), 2048u);
  // Glyphs lie one after another, a byte to a row, so code c starts at byte 8 * c: A at 520, and
  // the last row of B at 535.
  EXPECT_EQ(font.bytes['A' * 8], 0x22);
  EXPECT_EQ(font.origin['A'], "better");
  EXPECT_EQ(font.bytes['B' * 8 + 7], 0x11);
  EXPECT_EQ(font.origin['B'], "all");
  for (int blank : {0, 32, 255}) {
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(font.bytes[static_cast<std::size_t>(blank * 8 + row)], 0) << blank;
    }
    EXPECT_EQ(font.origin[static_cast<std::size_t>(blank)], "blank");
  }
}

TEST(RomFontBuilder, MissingGlyphsAndWrongHeightsStopTheBuild) {
  GlyphSource few{"few", 8, {{U'A', glyphFilled(1)}}};
  try {
    buildRomFont(8, {few});
    ADD_FAILURE() << "built a font with missing glyphs";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    // The message lists the missing codes in hex. 41 is supplied by the source and 20 is blanked
    // without needing one, so neither may appear.
    EXPECT_NE(message.find(" 01 02 03"), std::string::npos) << message;
    EXPECT_EQ(message.find(" 41"), std::string::npos) << message;
    EXPECT_EQ(message.find(" 20"), std::string::npos) << message;
  }
  GlyphSource tall{"tall", 16, {}};
  EXPECT_THROW(buildRomFont(8, {tall}), std::runtime_error);
}

TEST(RomFontBuilder, DrawnGlyphs) {
  const GlyphSource drawn = parseDrawnGlyphs(
      "# comment\n"
      "\n"
      "9B  cent\n"
      "#.......\n........\n........\n........\n........\n........\n........\n.......#\n"
      "01\n"
      "########\n#......#\n#......#\n#......#\n#......#\n#......#\n#......#\n########\n",
      8, "drawn");
  // The leftmost pixel is the highest bit: a # in the first column gives 0x80, one in the last
  // 0x01, and both together 0x81.
  EXPECT_EQ(drawn.glyphOfCodePoint.at(U'¢'), (Glyph{0x80, 0, 0, 0, 0, 0, 0, 0x01}));
  EXPECT_EQ(drawn.glyphOfCodePoint.at(U'☺'), (Glyph{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF}));

  struct Case {
    std::string text;
    int line;
    const char* message;
  };
  const std::string rows7 = "........\n........\n........\n........\n........\n........\n........\n";
  const Case cases[] = {
      {"9G\n" + rows7 + "........\n", 1, "two hex digits"},
      {"9BX\n" + rows7 + "........\n", 1, "two hex digits"},
      {"41\n" + rows7 + ".......\n", 9, "row 8"},
      {"41\n" + rows7 + "...x....\n", 9, "row 8"},
      {"41\n" + rows7, 9, "row 8"},
      {"41\n" + rows7 + "........\n41\n" + rows7 + "........\n", 10, "drawn twice"},
  };
  for (const Case& c : cases) {
    try {
      parseDrawnGlyphs(c.text, 8, "drawn");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << c.message;
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// The fonts the build generated from the console fonts.
template <std::size_t kBytes>
void expectRomFontShape(const std::array<std::uint8_t, kBytes>& font, int height) {
  std::set<Glyph> distinct;
  for (int code = 0; code < 256; ++code) {
    // The font must hold 256 * height bytes, which is 4096 for the 8x16 font and 2048 for the 8x8
    // one.
    const auto start = font.begin() + code * height;
    const Glyph glyph(start, start + height);
    bool anyPixel = false;
    for (std::uint8_t row : glyph) {
      anyPixel = anyPixel || row != 0;
    }
    // The three blanks are equal to one another, so they have to stay out of the search for
    // repeated glyphs.
    const bool blank = code == 0 || code == 32 || code == 255;
    EXPECT_EQ(anyPixel, !blank) << "8x" << height << " code " << code;
    if (!blank) {
      EXPECT_TRUE(distinct.insert(glyph).second) << "8x" << height << " code " << code << " repeats a glyph";
    }
  }
  // Blocks: full, left and right halves on every row; the upper and lower halves split the
  // cell between them (8x16 fonts put the split below row 6, not at the middle).
  const auto rowOf = [&](int code, int row) { return font[static_cast<std::size_t>(code * height + row)]; };
  for (int row = 0; row < height; ++row) {
    EXPECT_EQ(rowOf(0xDB, row), 0xFF) << "full block row " << row;
    EXPECT_EQ(rowOf(0xDD, row), 0xF0) << "left half block row " << row;
    EXPECT_EQ(rowOf(0xDE, row), 0x0F) << "right half block row " << row;
    // The exclusive or is 0xFF only if each pixel of the row is set in exactly one of the two
    // halves, so they neither overlap nor leave a gap.
    EXPECT_EQ(rowOf(0xDF, row) ^ rowOf(0xDC, row), 0xFF) << "half blocks row " << row;
    EXPECT_TRUE(rowOf(0xDF, row) == 0xFF || rowOf(0xDF, row) == 0x00) << "upper half row " << row;
    // Rows are either 0xFF or 0x00 here, so a value that never rises going down can change only
    // once, from full to empty.
    if (row > 0) {
      EXPECT_LE(rowOf(0xDF, row), rowOf(0xDF, row - 1)) << "upper half is not one top band";
    }
  }
  EXPECT_EQ(rowOf(0xDF, 0), 0xFF);
  EXPECT_EQ(rowOf(0xDC, height - 1), 0xFF);
  // Leaves the split a little room around the middle: at height 16 row 6 must still be upper and
  // row 9 already lower, at height 8 rows 2 and 5.
  EXPECT_EQ(rowOf(0xDF, height / 2 - 2), 0xFF);
  EXPECT_EQ(rowOf(0xDC, height / 2 + 1), 0xFF);
}

TEST(RomFont, GeneratedFontsHaveEveryGlyphInPcOrder) {
  expectRomFontShape(quill::romFont8x16, 16);
  expectRomFontShape(quill::romFont8x8, 8);
}

}  // namespace
}  // namespace quill::tools
