/*
 * Encodes art into the crunched byte stream and decodes it again. Small screens are compared with
 * exact streams, while larger and random ones make the round trip and must look the same
 * afterwards. The comparison is by look, not by stored cell, because the encoder writes gaps as
 * spaces and drops blanks at the end of a row. The decoder is also tested alone, on streams with
 * overlong lines, cut-short codes and no-op codes.
 */
#include "core/CrunchEncoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/AnsiArt.h"
#include "core/CrunchDecoder.h"

namespace quill::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes crunchAnsi(const std::string& ansi) { return encodeCrunched(parseAnsiArt(ansi)); }

// Every cell of `a` looks like the same cell of `b` and the other way round.
void expectSameScreen(const TextArt& art, const TextArt& decoded) {
  // The longer screen sets the range, and a row that one side lacks counts as unwritten, so
  // surplus rows pass only if they look blank.
  const std::size_t rows = std::max(art.rows.size(), decoded.rows.size());
  const ArtCell unwritten{};
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < 80; ++column) {
      const ArtCell& a = row < art.rows.size() ? art.rows[row][column] : unwritten;
      const ArtCell& b = row < decoded.rows.size() ? decoded.rows[row][column] : unwritten;
      // A failed ASSERT leaves only this helper, not the test that called it, so a caller's loop
      // goes on to its next screen.
      ASSERT_TRUE(looksSame(a, b)) << "row " << row << " column " << column << ": art " << int(a.character) << "/"
                                   << int(a.attribute) << ", decoded " << int(b.character) << "/" << int(b.attribute);
    }
  }
}

TEST(CrunchEncoder, ExactStreamsForSmallScreens) {
  struct Case {
    const char* what;
    std::string ansi;
    Bytes stream;
  };
  // Bytes 0 to 15 set the foreground and 16 upwards the background, so blue behind is 17. Code 24
  // ends a row, 25 is a run of spaces, 26 a run of any character, and 27 toggles blink. Runs store
  // their length less one: 47 spaces become 25, 46. A character run costs three bytes and so pays
  // from four equal characters, a space run costs two and pays from three. Characters below 32
  // would be read as codes, so even a single one is written as a run: 26, 0, 2.
  const Case cases[] = {
      {"no rows: only the opening codes", "", {7, 16}},
      {"opens with the first visible foreground", "\x1b[1;37mAB\r\n", {15, 16, 'A', 'B', 24}},
      {"empty rows are bare new lines", "\r\n\r\n\x1b[31mA\r\n\r\n", {4, 16, 24, 24, 'A', 24, 24}},
      {"three equal characters stay literal", "AAA\r\n", {7, 16, 'A', 'A', 'A', 24}},
      {"four equal characters make a run", "AAAA\r\n", {7, 16, 26, 3, 'A', 24}},
      {"two spaces stay literal", "A  B\r\n", {7, 16, 'A', ' ', ' ', 'B', 24}},
      {"three spaces make a space run", "A   B\r\n", {7, 16, 'A', 25, 2, 'B', 24}},
      {"leading blanks are a space run", std::string(47, ' ') + "X\r\n", {7, 16, 25, 46, 'X', 24}},
      {"trailing blanks are dropped", "AB      \r\n", {7, 16, 'A', 'B', 24}},
      {"trailing blanks on a colour are kept", "A\x1b[44m    \r\n", {7, 16, 'A', 17, 25, 3, 24}},
      {"cursor forward becomes spaces", "A\x1b[5CB\x1b[C\r\n", {7, 16, 'A', 25, 4, 'B', 24}},
      {"foreground change", "\x1b[31mA\x1b[1mB\r\n", {4, 16, 'A', 12, 'B', 24}},
      {"background change keeps the foreground", "\x1b[32mA\x1b[46mB\x1b[40mC\r\n", {2, 16, 'A', 19, 'B', 16, 'C', 24}},
      {"blanks ignore the foreground", "\x1b[31mA\x1b[32m   \x1b[31mB\r\n", {4, 16, 'A', 25, 2, 'B', 24}},
      {"blink toggles on and off", "\x1b[5mA\x1b[25mB\r\n", {7, 16, 27, 'A', 27, 'B', 24}},
      {"blanks ignore blink", "A\x1b[5m   \x1b[25mB\r\n", {7, 16, 'A', 25, 2, 'B', 24}},
      {"codes below 32 need a run code", "\x01\x01\x02\r\n", {7, 16, 26, 1, 1, 26, 0, 2, 24}},
      {"attribute carries over rows", "\x1b[1;33mA\r\nB\r\n", {14, 16, 'A', 24, 'B', 24}},
      {"a last row without line end still ends", "A", {7, 16, 'A', 24}},
      {"a full row of one character", std::string(80, '\xDB') + "\r\n", {7, 16, 26, 79, 0xDB, 24}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crunchAnsi(c.ansi), c.stream) << c.what;
  }
}

TEST(CrunchEncoder, SmallScreensDecodeBackToTheArt) {
  // The zero byte is added as a string of its own because it would end the literal. The last
  // fixture covers a row with no blanks and one whose only visible cell is in column 80.
  const std::string fixtures[] = {
      "\x1b[1;37mQUILL\x1b[0m \x1b[34m\xDB\xDB\xDB\xDB\xDB\x1b[44m \x1b[5;31mblink\r\n",
      "\r\n\x1b[3C\x1b[1;36m\xDC\xDC\xDC\xDC\x1b[10C\x1b[0;47m      \x1b[0m\r\n\x01\x02\x1f\xff" +
          std::string(1, '\0') + "!\r\n",
      std::string(80, 'x') + "\r\n" + std::string(79, ' ') + "y\r\n",
  };
  for (const std::string& ansi : fixtures) {
    const TextArt art = parseAnsiArt(ansi);
    const DecodedStream decoded = decodeCrunched(encodeCrunched(art));
    // Each row must end in one new-line code, empty rows included, so the two counts agree.
    EXPECT_EQ(decoded.newLineCount, static_cast<int>(art.rows.size()));
    expectSameScreen(art, decoded.screen);
  }
}

// Screens of random runs, colours, blanks and gaps: decoding gives the art back, and every
// line stays within 80 cells.
TEST(CrunchEncoder, RandomScreensDecodeBackToTheArt) {
  // The constant seed gives the same 200 screens on every run, so a failing screen number can be
  // reproduced.
  std::mt19937 random(1990);
  for (int screen = 0; screen < 200; ++screen) {
    TextArt art;
    art.rows.resize(1 + random() % 50);
    for (ArtRow& row : art.rows) {
      int column = 0;
      while (column < 80) {
        const int run = 1 + static_cast<int>(random() % 12);
        // About one run in five is left unwritten, to test gaps in the middle and at the end of
        // rows.
        const bool gap = random() % 5 == 0;
        // Codes 0 and 255 show as blanks just like a space, so the encoder may swap one for
        // another; looksSame has to allow for that.
        const std::uint8_t blankChoices[] = {' ', 0, 0xFF};
        const std::uint8_t character =
            random() % 3 == 0 ? blankChoices[random() % 3] : static_cast<std::uint8_t>(random() % 256);
        const auto attribute = static_cast<std::uint8_t>(random() % 256);
        // A run is cut at the right edge: 12 cells starting at column 75 write only 5.
        for (int i = 0; i < run && column < 80; ++i, ++column) {
          if (!gap) {
            row[static_cast<std::size_t>(column)] = ArtCell{character, attribute, true};
          }
        }
      }
    }
    const DecodedStream decoded = decodeCrunched(encodeCrunched(art));
    ASSERT_EQ(decoded.newLineCount, static_cast<int>(art.rows.size())) << "screen " << screen;
    ASSERT_FALSE(decoded.cutShortOffset.has_value());
    // The decoder lets a line run past 80 cells, so the limit has to be checked on the encoder's
    // output.
    for (int cells : decoded.cellsPerLine) {
      ASSERT_LE(cells, 80) << "screen " << screen;
    }
    expectSameScreen(art, decoded.screen);
  }
}

TEST(CrunchEncoder, SameArtGivesSameBytes) {
  const std::string ansi = "\x1b[1;35m\xDB\xDB\xDB\xDB\xB0\xB1\xB2 \x1b[0;5;44mQ\r\n\r\n  x\r\n";
  EXPECT_EQ(crunchAnsi(ansi), crunchAnsi(ansi));
}

TEST(CrunchDecoder, FollowsTheMagazinesLineRules) {
  // 85 characters, a new line and "B": the line runs on into row 1, the new line goes to row 1.
  Bytes stream = {15, 16};
  // The letters fill row 0 and columns 0 to 4 of row 1. The new line then goes to the start of row
  // 1, not row 2, so B overwrites the first of those five and the one at column 4 remains. The
  // cell counts are per line of the stream, 85 and then 1, even though the last line has no
  // new-line code.
  stream.insert(stream.end(), 85, 'a');
  stream.push_back(24);
  stream.push_back('B');
  const DecodedStream decoded = decodeCrunched(stream);
  ASSERT_EQ(decoded.screen.rows.size(), 2u);
  EXPECT_EQ(decoded.screen.rows[1][0].character, 'B');
  EXPECT_EQ(decoded.screen.rows[1][4].character, 'a');
  EXPECT_FALSE(decoded.screen.rows[1][5].written);
  EXPECT_EQ(decoded.cellsPerLine, (std::vector<int>{85, 1}));
  EXPECT_EQ(decoded.screen.rows[0][0].attribute, 0x0F);
}

TEST(CrunchDecoder, NotesCutShortCodesAndNoOps) {
  struct Case {
    Bytes stream;
    std::optional<std::size_t> cutShortAt;
    std::size_t noOps;
  };
  // The offset is that of the run code itself, not of the end of the stream: in 7, 16, 26, 4 the
  // character is lacking, and the code stands at byte 2. Codes 28 and 31 do nothing, but each is
  // recorded.
  const Case cases[] = {
      {{7, 16, 'A', 25}, 3, 0},
      {{7, 16, 26, 4}, 2, 0},
      {{7, 16, 26}, 2, 0},
      {{7, 16, 26, 4, 'x'}, std::nullopt, 0},
      {{7, 16, 28, 'A', 31}, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    const DecodedStream decoded = decodeCrunched(c.stream);
    EXPECT_EQ(decoded.cutShortOffset, c.cutShortAt);
    EXPECT_EQ(decoded.noOpOffsets.size(), c.noOps);
  }
}

}  // namespace
}  // namespace quill::tools
