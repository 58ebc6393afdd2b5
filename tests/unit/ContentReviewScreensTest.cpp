// The six review screens as compiled into the program: one table of streams back to back,
// each keeping its figures, and each decoded by the program's own decoder into what its art
// in content/ shows on the 25 rows of the screen.
#include "content/IssueContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/AnsiArt.h"
#include "core/CrunchDecoder.h"
#include "core/ToolFiles.h"
#include "display/Crunch.h"

namespace quill {
namespace {

using tools::ArtCell;

// Expected figures for one stream, matched to content::reviewScreens by index, so both must keep
// the same order. The rows are those of the whole decoded stream, not of the 25-row screen:
// review4 runs on to row 49.
struct ScreenFigures {
  const char* name;
  std::uint16_t lengthBytes;
  int newLines;
  int firstRowWithCells;  // rows counted from 0
  int lastRowWithCells;
};

constexpr ScreenFigures kFigures[] = {
    {"review1", 1170, 25, 0, 19}, {"review2", 2284, 50, 1, 37}, {"review3", 881, 50, 0, 12},
    {"review4", 3278, 50, 0, 49}, {"review5", 1457, 50, 0, 20}, {"review6", 360, 50, 0, 4},
};

constexpr int kVisibleRows = 25;
// Two bytes a cell, character first and attribute second. The comparison over 25 rows of 80 reads
// up to byte 3999, so this must come to at least 4000.
constexpr std::size_t kScreenBytes = 2 * kTextScreenCells;

// Copies the stream out of the table, because the tools decoder works on a vector. The two
// pointers select the vector's range constructor.
std::vector<std::uint8_t> streamOf(const CrunchedScreen& screen) {
  return {screen.bytes, screen.bytes + screen.length};
}

// The text screen as a mode set leaves it (light grey blanks), then the stream decoded into it
// from the top-left cell, as the review section does.
std::vector<std::uint8_t> shownScreen(const CrunchedScreen& screen) {
  std::vector<std::uint8_t> cells(kScreenBytes);
  // Cells the stream does not write keep this blank. Left zeroed, they would hold character 0 in
  // attribute 0 instead.
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  decodeCrunched(screen.bytes, screen.length, cells.data(), 0);
  return cells;
}

// The loop is driven by the compiled table and indexes kFigures beside it, so kFigures needs an
// entry for each screen.
TEST(ContentReviewScreens, StoredBackToBackInOneTableInTheirOrder) {
  const auto& screens = content::reviewScreens;
  const std::uint8_t* next = screens[0].bytes;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    EXPECT_EQ(screens[i].name, kFigures[i].name);
    EXPECT_EQ(screens[i].length, kFigures[i].lengthBytes) << kFigures[i].name;
    EXPECT_EQ(screens[i].bytes, next) << kFigures[i].name << " does not follow the screen before";
    // Each stream must start where the one before it ends: the second at byte 1170 of the table,
    // the third at 1170 + 2284 = 3454.
    next = screens[i].bytes + screens[i].length;
  }
}

TEST(ContentReviewScreens, EachStreamKeepsItsNewLinesRowsAndForm) {
  for (std::size_t i = 0; i < content::reviewScreens.size(); ++i) {
    const ScreenFigures& want = kFigures[i];
    SCOPED_TRACE(want.name);
    const std::vector<std::uint8_t> stream = streamOf(content::reviewScreens[i]);
    // Stops this test before the two opening bytes are read from a stream too short to have them.
    ASSERT_GE(stream.size(), 2u);
    EXPECT_LE(stream[0], 15) << "opens with a foreground code";
    EXPECT_EQ(stream[1], 16) << "then the black background";

    const tools::DecodedStream decoded = tools::decodeCrunched(stream);
    EXPECT_EQ(decoded.newLineCount, want.newLines);
    EXPECT_FALSE(decoded.cutShortOffset.has_value());
    EXPECT_TRUE(decoded.noOpOffsets.empty());
    for (std::size_t line = 0; line < decoded.cellsPerLine.size(); ++line) {
      EXPECT_LE(decoded.cellsPerLine[line], 80) << "line " << line;
    }
    // Rows are collected in ascending order, so front and back are the first and last row with a
    // written cell. Empty rows between them are not noticed.
    std::vector<int> rowsWithCells;
    for (std::size_t row = 0; row < decoded.screen.rows.size(); ++row) {
      const auto& cells = decoded.screen.rows[row];
      if (std::any_of(cells.begin(), cells.end(), [](const ArtCell& cell) { return cell.written; })) {
        rowsWithCells.push_back(static_cast<int>(row));
      }
    }
    // front() and back() are undefined on an empty vector, so this has to be an ASSERT.
    ASSERT_FALSE(rowsWithCells.empty());
    EXPECT_EQ(rowsWithCells.front(), want.firstRowWithCells);
    EXPECT_EQ(rowsWithCells.back(), want.lastRowWithCells);
  }
}

TEST(ContentReviewScreens, DecodedScreenShowsTheFirst25RowsOfItsArt) {
  for (const CrunchedScreen& screen : content::reviewScreens) {
    const std::string path = std::string(QUILL_CONTENT_DIR) + "/" + std::string(screen.name) + ".ans";
    const tools::TextArt art = tools::parseAnsiArt(tools::readWholeFile(path));
    const std::vector<std::uint8_t> cells = shownScreen(screen);
    int mismatches = 0;
    for (int row = 0; row < kVisibleRows; ++row) {
      for (int column = 0; column < 80; ++column) {
        const std::size_t at = 2 * static_cast<std::size_t>(row * 80 + column);
        const ArtCell shown{cells[at], cells[at + 1], true};
        const ArtCell drawn = static_cast<std::size_t>(row) < art.rows.size()
                                  ? art.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]
                                  : ArtCell{};
        if (!tools::looksSame(drawn, shown) && ++mismatches <= 3) {
          ADD_FAILURE() << path << " row " << row << " column " << column << ": the art has " << int{drawn.character}
                        << " in " << int{drawn.attribute} << ", the screen shows " << int{shown.character} << " in "
                        << int{shown.attribute};
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << path;
  }
}

TEST(ContentReviewScreens, TextBelowTheTwentyFifthRowIsDropped) {
  for (std::size_t i = 0; i < content::reviewScreens.size(); ++i) {
    const CrunchedScreen& screen = content::reviewScreens[i];
    SCOPED_TRACE(std::string(screen.name));
    // The screen is followed by as much again, which the decoder must leave alone.
    constexpr std::uint8_t kUntouched = 0xA5;
    std::vector<std::uint8_t> memory(2 * kScreenBytes, kUntouched);
    decodeCrunched(screen.bytes, screen.length, memory.data(), 0);
    EXPECT_TRUE(
        std::all_of(memory.begin() + kScreenBytes, memory.end(), [](std::uint8_t byte) { return byte == kUntouched; }));
    // Screens 2 and 4 do carry text there, which the reader never sees; the others end above.
    const tools::DecodedStream decoded = tools::decodeCrunched(streamOf(screen));
    bool carriesHiddenRows = false;
    for (std::size_t row = kVisibleRows; row < decoded.screen.rows.size(); ++row) {
      for (const ArtCell& cell : decoded.screen.rows[row]) {
        carriesHiddenRows = carriesHiddenRows || (cell.written && !tools::isBlankGlyph(cell.character));
      }
    }
    EXPECT_EQ(carriesHiddenRows, i == 1 || i == 3);
  }
}

// A rating as a review screen shows it: the words before a bar, the bar's length in half
// cells (a full block is two, a left half block one) out of its whole scale (the shaded cells
// after it show the rest), and the per cent figure after it.
struct ShownRating {
  std::string name;
  int halves = 0;
  int scaleHalves = 0;
  int percent = -1;
};

constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLeftHalfBlock = 0xDD;
constexpr std::uint8_t kLightShade = 0xB0;

tools::TextArt reviewArt(const char* name) {
  return tools::parseAnsiArt(tools::readWholeFile(std::string(QUILL_CONTENT_DIR) + "/" + name + ".ans"));
}

std::string rowText(const tools::ArtRow& row, int from, int to) {
  std::string text;
  for (int column = from; column < to; ++column) {
    const ArtCell& cell = row[static_cast<std::size_t>(column)];
    text += cell.written ? static_cast<char>(cell.character) : ' ';
  }
  return text;
}

// The words of a rating: the capitals just before its bar.
std::string ratingName(const tools::ArtRow& row, int barStart) {
  const std::string before = rowText(row, 0, barStart);
  const std::size_t end = before.find_last_not_of(' ');
  const std::size_t start = before.find_last_of(" \xBA", end == std::string::npos ? 0 : end);
  return end == std::string::npos ? "" : before.substr(start + 1, end - start);
}

std::vector<ShownRating> ratingsOf(const tools::TextArt& art) {
  std::vector<ShownRating> ratings;
  for (const tools::ArtRow& row : art.rows) {
    for (int column = 0; column < 80; ++column) {
      const auto at = [&row](int c) { return c < 80 ? row[static_cast<std::size_t>(c)].character : 0; };
      if (at(column) != kFullBlock || (column > 0 && at(column - 1) == kFullBlock)) {
        continue;
      }
      ShownRating rating;
      rating.name = ratingName(row, column);
      int end = column;
      for (; at(end) == kFullBlock; ++end) rating.halves += 2;
      if (at(end) == kLeftHalfBlock) {
        ++rating.halves;
        ++end;
      }
      rating.scaleHalves = rating.halves + (rating.halves % 2);
      for (; at(end) == kLightShade; ++end) rating.scaleHalves += 2;
      while (at(end) == ' ') ++end;
      const std::string figure = rowText(row, end, std::min(end + 4, 80));
      if (figure.size() >= 3 && figure.find('%') != std::string::npos) {
        rating.percent = std::stoi(figure);
      }
      ratings.push_back(rating);
      column = end;
    }
  }
  return ratings;
}

// The game ratings keep one scheme, in the issue's order, and each bar is as long as its
// figure asks, to the nearest half cell of its scale.
TEST(ContentReviewScreens, RatingBarsFollowTheirFiguresInTheIssuesScheme) {
  const std::vector<std::string> scheme = {"GRAPHICS", "SOUND", "PLAYABILITY", "LASTABILITY", "OVERALL"};
  const struct {
    const char* screen;
    std::vector<int> percents;  // in the order of the scheme
  } screens[] = {
      {"review3", {92, 76, 88, 71, 89}},  // Lanternfall
      {"review6", {84, 90, 87, 95, 93}},  // Iron Tide
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.screen);
    const std::vector<ShownRating> ratings = ratingsOf(reviewArt(screen.screen));
    ASSERT_EQ(ratings.size(), scheme.size());
    for (std::size_t i = 0; i < ratings.size(); ++i) {
      const ShownRating& rating = ratings[i];
      EXPECT_EQ(rating.name, scheme[i]);
      EXPECT_EQ(rating.percent, screen.percents[i]) << rating.name;
      EXPECT_EQ(rating.halves, (rating.percent * rating.scaleHalves + 50) / 100)
          << rating.name << ": " << rating.halves << " half cells of " << rating.scaleHalves;
      EXPECT_EQ(rating.scaleHalves, ratings.front().scaleHalves) << rating.name;
    }
  }
}

// The Golden Nib, the issue's one award, goes to Lanternfall on screen 3 and nowhere else
// among the screens.
TEST(ContentReviewScreens, TheGoldenNibIsGivenOnceOnScreenThree) {
  for (const char* name : {"review1", "review2", "review3", "review4", "review5", "review6"}) {
    int awards = 0;
    for (const tools::ArtRow& row : reviewArt(name).rows) {
      awards += rowText(row, 0, 80).find("GOLDEN NIB") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(awards, std::string(name) == "review3" ? 1 : 0) << name;
  }
}

}  // namespace
}  // namespace quill
