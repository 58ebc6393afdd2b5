// The magazine palette as compiled into the program, and the reading and checking of its
// text table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/IssueContent.h"
#include "core/PaletteTable.h"
#include "core/SourceError.h"

namespace quill {
namespace {

using tools::PaletteProblem;
using tools::PaletteTable;
using tools::SourceError;

// One palette entry in register units, 0 to 63 a component. The fields are int, so sums and
// differences such as blue + 20 are worked out without byte wrap.
struct Colour {
  int red, green, blue;
};

// The palette is one flat run of bytes, three to an entry in the order red, green, blue, so entry
// 20 is read from bytes 60, 61 and 62. The index must lie in 0..255.
Colour entry(int index) {
  const Palette& palette = content::magazinePalette;
  const auto at = static_cast<std::size_t>(3 * index);
  return {palette[at], palette[at + 1], palette[at + 2]};
}

// The weights add up to 1.00, so the result stays on the 0 to 63 scale of the components: white
// (63, 63, 63) gives 63, pure red (63, 0, 0) only 18.9.
double luminance(const Colour& c) { return 0.30 * c.red + 0.59 * c.green + 0.11 * c.blue; }

TEST(ContentPalette, FixedEntriesAreTheOnesTheDrawingReliesOn) {
  const Colour textColours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                  {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                  {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  // Both ramps run from light to dark. Entry 20 is greys[4], 45 in all three components, and entry
  // 40 is reds[8], 38 with no green or blue; the fixed entry check at the end of the file relies
  // on the same two values.
  const int greys[16] = {59, 55, 52, 48, 45, 42, 38, 35, 31, 28, 25, 21, 18, 14, 11, 8};
  const int reds[16] = {63, 59, 56, 53, 50, 47, 44, 41, 38, 34, 31, 28, 25, 22, 19, 16};
  std::vector<std::pair<int, Colour>> expected;
  // Each pair carries its own index, so the three blocks 0..15, 16..31 and 32..47 can be filled in
  // one pass without regard to order.
  for (int i = 0; i < 16; ++i) {
    expected.push_back({i, textColours[i]});
    expected.push_back({16 + i, {greys[i], greys[i], greys[i]}});
    expected.push_back({32 + i, {reds[i], 0, 0}});
  }
  for (int i = 224; i <= 231; ++i) {
    expected.push_back({i, {0, 0, 0}});
  }
  expected.push_back({255, {63, 63, 63}});
  for (const auto& [index, colour] : expected) {
    const Colour actual = entry(index);
    EXPECT_EQ(actual.red, colour.red) << "entry " << index;
    EXPECT_EQ(actual.green, colour.green) << "entry " << index;
    EXPECT_EQ(actual.blue, colour.blue) << "entry " << index;
  }
}

TEST(ContentPalette, EveryComponentFitsTheSixBitRegisters) {
  // The loop runs over bytes, not entries, hence the division in the message: byte 62 is reported
  // as entry 20.
  for (std::size_t i = 0; i < content::magazinePalette.size(); ++i) {
    EXPECT_LE(content::magazinePalette[i], 63) << "entry " << i / 3;
  }
}

// The pictures and the greetings lean on these ramps: the article panel's frame is blue,
// its arrows yellow, and the greetings write their lines in 137..143 on black.
TEST(ContentPalette, PictureRampsHoldTheColoursOtherScreensUse) {
  for (int i = 151; i <= 159; ++i) {
    const Colour c = entry(i);
    EXPECT_GT(c.blue, c.red) << "entry " << i << " is a blue";
    EXPECT_GT(c.blue, c.green) << "entry " << i << " is a blue";
    EXPECT_GE(c.blue, 20) << "entry " << i << " shows on black";
  }
  for (int i = 74; i <= 79; ++i) {
    const Colour c = entry(i);
    EXPECT_GE(c.red, 40) << "entry " << i << " is a yellow";
    EXPECT_GE(c.green, 36) << "entry " << i << " is a yellow";
    // Blue must lie at least 20 below the weaker of red and green. At the lowest values allowed
    // above, red 40 and green 36, blue may be 16 at most.
    EXPECT_LE(c.blue + 20, std::min(c.red, c.green)) << "entry " << i << " is a yellow";
  }
  for (int i = 137; i <= 143; ++i) {
    EXPECT_GE(luminance(entry(i)), 40.0) << "entry " << i << " reads as text on black";
  }
}

// The compiled palette written back as a table, with comments and blank lines as editors
// write them: entry i stands on line i + 3.
int lineOf(int index) { return index + 3; }

std::string paletteText() {
  std::string text = "# magazine palette\n\n";
  for (int i = 0; i < 256; ++i) {
    const Colour c = entry(i);
    // The two spaces after the index are what withEntryLine searches for, so they must stay. The
    // mix of spaces, tabs and trailing comments makes the parser cope with each of them.
    text += std::to_string(i) + "  " + std::to_string(c.red) + " " + std::to_string(c.green) + "\t" +
            std::to_string(c.blue) + (i % 16 == 0 ? "   # ramp start\n" : "\n");
  }
  return text;
}

// The text with the entry line of `index` replaced (or removed, for an empty replacement).
std::string withEntryLine(const std::string& text, int index, const std::string& replacement) {
  // The leading newline keeps 41 from matching inside 141, and the two spaces keep 4 from matching
  // 41; the + 1 then steps past the newline. The entry must still stand in the form paletteText
  // writes. Replacements have a single space after the index, so an entry can be replaced only
  // once.
  const std::size_t at = text.find("\n" + std::to_string(index) + "  ") + 1;
  const std::size_t end = text.find('\n', at);
  return text.substr(0, at) + replacement + (replacement.empty() ? "" : "\n") + text.substr(end + 1);
}

TEST(PaletteTable, ReadsTheTableWithCommentsIntoRegisterOrder) {
  const PaletteTable table = tools::parsePaletteTable(paletteText());
  EXPECT_EQ(table.registerBytes(), content::magazinePalette);
  EXPECT_EQ(table.lineOfEntry[0], lineOf(0));
  EXPECT_EQ(table.lineOfEntry[255], lineOf(255));
  EXPECT_TRUE(tools::checkMagazineFixedEntries(table).empty());
}

TEST(PaletteTable, RejectsMalformedTablesNamingTheLine) {
  struct Case {
    const char* what;
    std::string text;
    // Zero stands for an error about something the table lacks, where there is no line to name.
    int line;
    std::string messagePart;
  };
  const std::string good = paletteText();
  const Case cases[] = {
      {"an entry written twice", withEntryLine(good, 41, "40 1 2 3"), lineOf(41),
       "entry 40 is written twice (first on line 43)"},
      {"an entry left out", withEntryLine(good, 100, ""), lineOf(100), "entry 100 expected here, found 101"},
      {"a component of 64", withEntryLine(good, 60, "60 10 64 0"), lineOf(60), "green is 64"},
      {"three numbers", withEntryLine(good, 7, "7 42 42"), lineOf(7), "four whole numbers"},
      {"a fifth number", withEntryLine(good, 7, "7 42 42 42 42"), lineOf(7), "found more"},
      {"a negative value", withEntryLine(good, 9, "9 -1 21 63"), lineOf(9), "four whole numbers"},
      {"a word in place of a number", withEntryLine(good, 2, "2 zero 42 0"), lineOf(2), "four whole numbers"},
      {"the last entry missing", withEntryLine(good, 255, ""), 0, "ends after entry 254"},
      {"an entry past 255", good + "256 0 0 0\n", lineOf(256), "after entry 255"},
      {"nothing but comments", "# empty\n\n", 0, "holds no entries"},
  };
  for (const Case& c : cases) {
    try {
      tools::parsePaletteTable(c.text);
      // Reached only when the parser did not throw. It records the failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << c.what;
      EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

TEST(PaletteTable, FixedEntryCheckNamesEachWrongEntryAndItsLine) {
  std::string text = paletteText();
  // The changed values all stay within 0..63, so the parser accepts the table and the differences
  // are left for the fixed entry check to find.
  text = withEntryLine(text, 20, "20 45 45 44");    // grey ramp
  text = withEntryLine(text, 40, "40 38 1 0");      // red ramp
  text = withEntryLine(text, 230, "230 0 0 1");     // blacks
  text = withEntryLine(text, 255, "255 63 63 62");  // white
  text = withEntryLine(text, 100, "100 1 2 3");     // free for the pictures
  const std::vector<PaletteProblem> problems = tools::checkMagazineFixedEntries(tools::parsePaletteTable(text));
  // This has to be an ASSERT: the loop below indexes the two four-element arrays by the number of
  // problems, and a fifth would read past their ends. Entry 100 is changed too but is not a fixed
  // entry, so it must not be counted.
  ASSERT_EQ(problems.size(), 4u);
  const int lines[] = {lineOf(20), lineOf(40), lineOf(230), lineOf(255)};
  const char* parts[] = {"entry 20 is (45, 45, 44); it must be (45, 45, 45)", "entry 40 is (38, 1, 0)",
                         "entry 230 is (0, 0, 1)", "entry 255 is (63, 63, 62)"};
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].line, lines[i]);
    EXPECT_NE(problems[i].message.find(parts[i]), std::string::npos) << problems[i].message;
  }
}

}  // namespace
}  // namespace quill
