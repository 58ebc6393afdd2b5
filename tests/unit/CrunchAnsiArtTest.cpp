/*
 * Parses ANSI art into rows of 80 cells and checks the colours, the placing of characters and the
 * refusals. Escape codes change the current attribute or move the cursor, and each printed byte
 * stores its character and that attribute in a cell. Cells the cursor skips stay unwritten, which
 * later tells a gap from a printed space. Input that cannot be placed must throw a SourceError
 * naming the line.
 */
#include "core/AnsiArt.h"

#include <gtest/gtest.h>

#include <string>

#include "core/SourceError.h"

namespace quill::tools {
namespace {

std::uint8_t firstAttribute(const std::string& ansi) {
  // The X gives the colour codes a cell to act on. The caller's text must not print or end a line
  // itself, or the cell read here would not be the X.
  const TextArt art = parseAnsiArt(ansi + "X\r\n");
  return art.rows.at(0)[0].attribute;
}

TEST(AnsiArt, ColourOrderBoldAndBlink) {
  struct Case {
    const char* sgr;
    std::uint8_t attribute;
  };
  // The attribute holds the foreground in bits 0 to 2, bold in bit 3, the background in bits 4 to
  // 6 and blink in bit 7. For "5;1;31;42" that is 80h for blink, 20h for green behind, 8 for bold
  // and 4 for red, together ACh. ANSI and the PC swap red and blue, so 31 gives 4 and 34 gives 1.
  const Case cases[] = {
      {"", 0x07},  // default: light grey on black
      {"\x1b[30m", 0x00},
      {"\x1b[31m", 0x04},  // red is PC 4
      {"\x1b[32m", 0x02},
      {"\x1b[33m", 0x06},  // yellow is PC brown
      {"\x1b[34m", 0x01},
      {"\x1b[35m", 0x05},  // blue is PC 1
      {"\x1b[36m", 0x03},
      {"\x1b[37m", 0x07},
      {"\x1b[41m", 0x47},
      {"\x1b[43m", 0x67},
      {"\x1b[44m", 0x17},
      {"\x1b[46m", 0x37},
      {"\x1b[1m", 0x0F},
      {"\x1b[1;34m", 0x09},
      {"\x1b[34;1m", 0x09},
      {"\x1b[1;33;44m", 0x1E},
      {"\x1b[5m", 0x87},
      {"\x1b[5;1;31;42m", 0xAC},
      {"\x1b[1;5;44m\x1b[0m", 0x07},      // 0 resets everything
      {"\x1b[1;5;44m\x1b[m", 0x07},       // so does an empty SGR
      {"\x1b[1;5;31;44m\x1b[22m", 0x94},  // 22 drops bold only
      {"\x1b[1;5;31;44m\x1b[25m", 0x1C},  // 25 drops blink only
      {"\x1b[1;31;44m\x1b[39m", 0x1F},    // 39: default foreground
      {"\x1b[1;31;44m\x1b[49m", 0x0C},    // 49: default background
      {"\x1b[31m\r\n", 0x04},             // colour carries over the line end
  };
  for (const Case& c : cases) {
    std::string ansi = c.sgr;
    const std::size_t lineEnd = ansi.find("\r\n");
    if (lineEnd != std::string::npos) {
      // the X lands on row 2 then
      const TextArt art = parseAnsiArt(ansi + "X\r\n");
      EXPECT_EQ(art.rows.at(1)[0].attribute, c.attribute) << "SGR " << ansi.substr(1);
      continue;
    }
    // substr(1) drops the escape byte from the message; on the empty default case it would throw,
    // hence the test for empty.
    EXPECT_EQ(firstAttribute(ansi), c.attribute) << "SGR " << ansi.substr(ansi.empty() ? 0 : 1);
  }
}

TEST(AnsiArt, RowsCellsAndCursorForward) {
  // A and B take columns 0 and 1, the move by 3 skips 2 to 4, C lands on 5, a move without a count
  // skips one, and D lands on 7. A bare line feed ends a row as CR LF does, and "last" counts as a
  // row without any line end.
  const TextArt art = parseAnsiArt("AB\x1b[3CC\x1b[CD\r\n\r\n\x01\xDB\nlast");
  ASSERT_EQ(art.rows.size(), 4u);
  const ArtRow& first = art.rows[0];
  EXPECT_EQ(first[0].character, 'A');
  EXPECT_EQ(first[1].character, 'B');
  for (int column = 2; column < 5; ++column) {
    EXPECT_FALSE(first[static_cast<std::size_t>(column)].written) << column;
  }
  EXPECT_EQ(first[5].character, 'C');
  EXPECT_FALSE(first[6].written);
  EXPECT_EQ(first[7].character, 'D');
  EXPECT_FALSE(first[8].written);
  for (const ArtCell& cell : art.rows[1]) {
    EXPECT_FALSE(cell.written);
  }
  EXPECT_EQ(art.rows[2][0].character, 0x01);  // control bytes are glyphs
  EXPECT_EQ(art.rows[2][1].character, 0xDB);
  EXPECT_EQ(art.rows[3][3].character, 't');
}

TEST(AnsiArt, EightyColumnsFit) {
  // Filling column 80 does not open a new row, and moving 80 columns from the start of a row is
  // still allowed; only going beyond that is an error.
  const TextArt art = parseAnsiArt(std::string(79, '-') + "|\r\n\x1b[80C\r\n");
  ASSERT_EQ(art.rows.size(), 2u);
  EXPECT_EQ(art.rows[0][79].character, '|');
}

TEST(AnsiArt, SauceRecordAndEndOfFileMarkAreIgnored) {
  // A SAUCE record is 128 bytes long, here 7 plus 121, and byte 104 holds its number of comment
  // lines. Each such line adds 64 bytes to the block that opens with COMNT.
  std::string sauce = "SAUCE00" + std::string(121, ' ');
  sauce[104] = 1;  // one comment line
  const std::string comment = "COMNT" + std::string(64, 'c');
  const TextArt art = parseAnsiArt("Hi\r\n\x1A" + comment + sauce);
  ASSERT_EQ(art.rows.size(), 1u);
  EXPECT_EQ(art.rows[0][1].character, 'i');
  EXPECT_FALSE(art.rows[0][2].written);

  // The end-of-file mark alone ends the art, with or without a record behind it.
  const TextArt noSauce = parseAnsiArt("Hi\r\n\x1Ajunk after the mark");
  EXPECT_EQ(noSauce.rows.size(), 1u);
}

TEST(AnsiArt, RejectsWhatItCannotPlace) {
  struct Case {
    std::string ansi;
    int line;
    const char* message;
  };
  // Seventy characters and a move by 11 reach 81, one too far. The line is that of the offending
  // row, counted from 1.
  const Case cases[] = {
      {"ok\r\n\tindented\r\n", 2, "tab"},
      {"a\rb\r\n", 1, "carriage return"},
      {std::string(81, 'x') + "\r\n", 1, "wider than 80"},
      {"\r\n\r\n" + std::string(70, 'x') + "\x1b[11C\r\n", 3, "past column 80"},
      {"\x1b[2J", 1, "unsupported escape code"},
      {"\x1b[1A", 1, "unsupported escape code"},
      {"x\r\n\x1b[38;5;200m", 2, "unsupported SGR parameter 38"},
      {"\x1b[7m", 1, "unsupported SGR parameter 7"},
      {"\x1b(B", 1, "escape without '['"},
      {"\x1b[1;3", 1, "cut off"},
      {"\x1b[2;3C", 1, "one count"},
  };
  for (const Case& c : cases) {
    try {
      parseAnsiArt(c.ansi);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << c.message;
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << "message: " << error.what();
    }
  }
}

}  // namespace
}  // namespace quill::tools
