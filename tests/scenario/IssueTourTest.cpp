// The whole-issue tour (tests/tour/issue-tour.replay): a reader's visit from
// the DOS screen to the farewell, every section opened, paged to its end and
// left. Its snaps are checked against the issue's compiled content.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ScenarioHarness.h"
#include "SectionScripts.h"
#include "content/IssueContent.h"

namespace quill::scenario {
namespace {

// Whether each of the 14 slots of a snapped page shows lit text.
std::array<bool, 14> litSlots(const PngPicture& page) {
  // Slot n covers rows 10n to 10n+5 and lands in element n-1: slot 1 is rows 10 to 15, slot 14
  // rows 140 to 145. The four rows between slots and the outermost columns, 0 and 319, are left
  // out.
  std::array<bool, 14> lit{};
  for (int slot = 1; slot <= 14; ++slot) {
    for (int y = 10 * slot; y < 10 * slot + 6; ++y) {
      for (int x = 1; x < 319; ++x) {
        const int colour = page.indexedImage.indices[static_cast<std::size_t>(y * 320 + x)];
        // One pixel in palette entries 35 to 39 is enough to mark the slot; other colours count as
        // unlit.
        lit[static_cast<std::size_t>(slot - 1)] |= colour >= 35 && colour <= 39;
      }
    }
  }
  return lit;
}

// The expected side of the comparison with litSlots. A slot without a line and a line of nothing
// but spaces both give false, as neither puts lit pixels on the page.
std::array<bool, 14> slotsWithText(const ArticlePage& page) {
  std::array<bool, 14> text{};
  for (std::size_t slot = 0; slot < 14; ++slot) {
    const auto& line = page.slots[slot];
    text[slot] = line && line->find_first_not_of(' ') != std::string_view::npos;
  }
  return text;
}

// One replay serves the whole suite, since a full tour is long. The tests only read from it, so
// they can run in any order.
class IssueTour : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tour_ = new ReplayRun(runReplay(readFileBytes(QUILL_TOUR_SCRIPT))); }
  static void TearDownTestSuite() {
    delete tour_;
    tour_ = nullptr;
  }
  static ReplayRun* tour_;
};
ReplayRun* IssueTour::tour_ = nullptr;

TEST_F(IssueTour, OpensEverySectionInTurnAndEndsWithTheFarewell) {
  // The exit status is asserted first, so a failed run reports its error output instead of a list
  // of missing sections.
  ASSERT_EQ(tour_->exitStatus(), 0) << tour_->errorOutput();
  std::vector<std::int64_t> opened;
  for (const TraceRecord& record : tour_->trace()) {
    if (record.op == "openSection") opened.push_back(record.args[0].integer);
  }
  // Comparing the whole list also catches a section opened twice or out of turn.
  EXPECT_EQ(opened, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  const auto farewell = tour_->snapText("farewell");
  EXPECT_EQ(farewell[6].substr(0, 19), U"FADING DA'TUNES...!");
}

TEST_F(IssueTour, EveryArticleIsPagedToItsEndAndShowsItsPagesLines) {
  for (const ArticleSection& section : content::articleSections) {
    const std::string name(section.name);
    const PngPicture first = tour_->snapPicture(name + "-first");
    const PngPicture last = tour_->snapPicture(name + "-last");
    // litSlots reads palette indices, so a picture that is not indexed must stop the test here.
    ASSERT_TRUE(first.indexed && last.indexed) << name;
    // Only which slots hold text is compared, not the letters. An article of one page has both
    // snaps held against that same page.
    EXPECT_EQ(litSlots(first), slotsWithText(section.pages.front())) << name << " page 1";
    EXPECT_EQ(litSlots(last), slotsWithText(section.pages.back())) << name << " last page";
  }
}

TEST_F(IssueTour, TheTextScreensShowTheirCompiledText) {
  EXPECT_EQ(tour_->snapText("reviews-first"), reviewRows(content::reviewScreens.front()));
  EXPECT_EQ(tour_->snapText("reviews-last"), reviewRows(content::reviewScreens.back()));
  EXPECT_EQ(tour_->snapText("listing-first"), listingRows(content::listingScreens.front()));
  EXPECT_EQ(tour_->snapText("listing-last"), listingRows(content::listingScreens.back()));
  const PngPicture greetings = tour_->snapPicture("greetings-first");
  ASSERT_TRUE(greetings.indexed);
  // The heading's row holds white text.
  bool white = false;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 320; ++x) white |= greetings.indexedImage.indices[static_cast<std::size_t>(y * 320 + x)] == 15;
  }
  EXPECT_TRUE(white);
}

TEST_F(IssueTour, TheMenuWrapsBothWays) {
  // The arrow's grey (entry 22) beside the editorial's button, then the greetings'.
  auto arrowBeside = [](const PngPicture& menu, int button) {
    // Buttons are 20 rows apart: button 0 is searched in rows 2 to 16, button 9 in rows 182 to
    // 196.
    for (int y = 20 * button + 2; y < 20 * button + 17; ++y) {
      for (int x = 127; x < 175; ++x) {
        if (menu.indexedImage.indices[static_cast<std::size_t>(y * 320 + x)] == 22) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(arrowBeside(tour_->snapPicture("wrapped-down"), 0));
  EXPECT_TRUE(arrowBeside(tour_->snapPicture("wrapped-up"), 9));
}

}  // namespace
}  // namespace quill::scenario
