// The issue's title screen and welcome lines as compiled into the program.
#include "content/IssueContent.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/CrunchDecoder.h"

namespace quill {
namespace {

using tools::ArtCell;
using tools::decodeCrunched;
using tools::looksCleared;

TEST(ContentIssue, TitleScreenStreamIsTheOneTheStartUpExpects) {
  const CrunchedScreen& title = content::titleScreen;
  EXPECT_EQ(title.name, "title");
  ASSERT_EQ(title.length, 1240);
  const std::vector<std::uint8_t> stream(title.bytes, title.bytes + title.length);
  EXPECT_EQ(std::vector<std::uint8_t>(stream.begin(), stream.begin() + 4), (std::vector<std::uint8_t>{15, 16, 24, 24}));

  const tools::DecodedStream decoded = decodeCrunched(stream);
  EXPECT_EQ(decoded.newLineCount, 25);
  EXPECT_FALSE(decoded.cutShortOffset.has_value());
  EXPECT_TRUE(decoded.noOpOffsets.empty());
  for (int cells : decoded.cellsPerLine) {
    EXPECT_LE(cells, 80);
  }
  // Rows 3..19 (1-based) hold the title; the welcome lines and the dialogue get the rest.
  ASSERT_EQ(decoded.screen.rows.size(), 19u);
  for (std::size_t row = 0; row < 2; ++row) {
    for (const ArtCell& cell : decoded.screen.rows[row]) {
      EXPECT_FALSE(cell.written) << "row " << row + 1;
    }
  }
  // Welcome line 3 (37 characters) covers row 3 from column 1: nothing of the title there.
  const auto& row3 = decoded.screen.rows[2];
  for (std::size_t column = 0; column < 47; ++column) {
    EXPECT_TRUE(looksCleared(row3[column])) << "row 3, column " << column + 1;
  }
  EXPECT_FALSE(looksCleared(row3[47]));
}

TEST(ContentIssue, WelcomeLinesFitTheirRows) {
  EXPECT_EQ(content::welcomeLine1.size(), 58u);
  EXPECT_EQ(content::welcomeLine2.size(), 47u);
  for (std::string_view line : {content::welcomeLine1, content::welcomeLine2}) {
    for (char c : line) {
      EXPECT_GE(static_cast<std::uint8_t>(c), 32) << line;  // writeLine would act on controls
    }
  }
}

}  // namespace
}  // namespace quill
