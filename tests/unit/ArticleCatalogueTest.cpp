// Drawing the article pages from the compiled tables over the
// article background.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/IssueContent.h"
#include "display/MagazineState.h"
#include "display/Palette.h"
#include "platform/Pc.h"
#include "sections/ArticleCatalogue.h"
#include "support/TestHost.h"

namespace quill {
namespace {

using Frame = std::vector<std::uint8_t>;

// The frame buffer after the background and then each (section, page) drawn.
Frame drawnOverTheBackground(const std::vector<std::pair<int, int>>& pages) {
  // The host is declared before the Pc that uses it, so it is destroyed after it.
  test::TestHost host;
  Pc pc(host, {});
  Frame frame;
  // All drawing happens inside this callback. The pages share one MagazineState and go on in the
  // order given, each over what the ones before it left.
  pc.run([&](Pc& machine) {
    MagazineState state;
    machine.setVideoMode(0x13);
    showImage(machine, content::articleBackground);
    for (const auto& [section, page] : pages) drawArticlePage(machine, state, section, static_cast<std::int16_t>(page));
    // The pixels are copied out after the last page, so the returned frame does not depend on the
    // machine, which ends with this function.
    frame.assign(machine.frameBuffer(), machine.frameBuffer() + kFrameBufferBytes);
  });
  return frame;
}

// Two pointers in braces are taken as a range to copy, giving the frame that a page drawing
// nothing must leave.
Frame background() {
  return {content::articleBackground.pixels, content::articleBackground.pixels + kFrameBufferBytes};
}

// Compares each page pixel by pixel with the bare background and judges the pixels that differ by
// the slot they lie in.
TEST(ArticleCatalogue, EveryPageDrawsOnlyRedTextInItsSlotsAndTheSameTwice) {
  const Frame plain = background();
  for (const ArticleSection& section : content::articleSections) {
    for (int page = 1; page <= static_cast<int>(section.pages.size()); ++page) {
      const Frame once = drawnOverTheBackground({{section.sectionId, page}});
      // Drawing a page over itself must change nothing, so the result may not depend on the pixels
      // already there.
      EXPECT_EQ(drawnOverTheBackground({{section.sectionId, page}, {section.sectionId, page}}), once)
          << section.name << " page " << page;
      const ArticlePage& lines = section.pages[static_cast<std::size_t>(page - 1)];
      for (int y = 0; y < 200; ++y) {
        // Slot k covers rows 10k..10k+5, columns 1..6n.
        const int slot = y / 10;
        // Row 10 gives slot 1 and row 145 slot 14. Rows 16..19 lie in the gap below slot 1, rows
        // 0..9 come before the first slot, and row 150 would be slot 15, which is none.
        const bool inSlot = slot >= 1 && slot <= 14 && y % 10 < 6;
        const auto& line = inSlot ? lines.slots[static_cast<std::size_t>(slot - 1)] : std::nullopt;
        // A line of 53 characters reaches column 6 * 53 = 318. An empty slot gives 0, so no x
        // passes the test below and a changed pixel on its rows is a failure.
        const int lastColumn = line ? static_cast<int>(6 * line->size()) : 0;
        for (int x = 0; x < 320; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * 320 + x);
          if (once[at] == plain[at]) continue;
          // ASSERT ends the test at the first stray pixel, which keeps one misplaced line from
          // printing thousands of messages.
          ASSERT_TRUE(line && x >= 1 && x <= lastColumn && once[at] >= 35 && once[at] <= 39)
              << section.name << " page " << page << ": pixel (" << x << ", " << y << ") is " << int(once[at]);
        }
      }
    }
  }
}

TEST(ArticleCatalogue, PagesAndSectionsThatDoNotExistDrawNothing) {
  const Frame plain = background();
  // Page numbers below the first and past the last are tried as well as unknown sections; -1 keeps
  // its sign through the cast to std::int16_t.
  const std::vector<std::pair<int, int>> missing = {{1, 0}, {1, 4}, {3, 9}, {5, -1}, {7, 1}, {9, 1}, {10, 1}, {0, 1}};
  for (const auto& [section, page] : missing) {
    EXPECT_EQ(drawnOverTheBackground({{section, page}}), plain) << "section " << section << " page " << page;
  }
}

TEST(ArticleCatalogue, TheEditorialsFullLinesEndInTheirLastCellAndLeaveColumn319) {
  // Its 53-character lines draw their last glyph in cell 53, columns 313..318.
  const Frame plain = background();
  const Frame page = drawnOverTheBackground({{1, 1}});
  bool lastCellDrawn = false;
  // Rows 10..145 span slots 1 to 14. Cell 53 starts at column 1 + 52 * 6 = 313.
  for (int y = 10; y < 146; ++y) {
    for (int x = 313; x <= 318; ++x) {
      // One changed pixel anywhere in the last cell is enough here, while column 319 must match on
      // every one of these rows.
      lastCellDrawn |= page[static_cast<std::size_t>(y * 320 + x)] != plain[static_cast<std::size_t>(y * 320 + x)];
    }
    EXPECT_EQ(page[static_cast<std::size_t>(y * 320 + 319)], plain[static_cast<std::size_t>(y * 320 + 319)]) << y;
  }
  EXPECT_TRUE(lastCellDrawn);
}

}  // namespace
}  // namespace quill
