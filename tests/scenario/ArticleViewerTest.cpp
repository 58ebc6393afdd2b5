// The graphic articles on the virtual host: each section's way in and out,
// turning pages, the palette it leaves behind, the meters and the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScenarioHarness.h"
#include "SectionScripts.h"

namespace quill::scenario {
namespace {

// Long enough for a fade out (26 steps of 20 ms) and the page after it.
constexpr int kEntryMs = 1000;

// The viewer's calls from the opening of the first section to the end of the
// program's own work.
std::vector<std::string> sectionCalls(const std::vector<TraceRecord>& trace) {
  return callsAfterOpening(trace, {"setTextColour", "clearConsole", "readPaletteBlock", "fadePalette", "setPalette",
                                   "showImage", "drawArticlePage", "readKeyCode"});
}

// The pages drawn, in order, as section * 100 + page.
std::vector<int> pagesDrawn(const std::vector<TraceRecord>& trace) {
  // Each drawArticlePage record has the section as its first argument and the page as its second,
  // so page 2 of section 3 becomes 302 and a page drawn for the wrong section shows up too.
  std::vector<int> pages;
  for (const TraceRecord& record : trace) {
    if (record.op == "drawArticlePage")
      pages.push_back(static_cast<int>(record.args[0].integer * 100 + record.args[1].integer));
  }
  return pages;
}

// One row of expectations for a section that is left with Esc. Both lists hold calls as text and
// are compared whole and in order, so a listed call that moves, repeats or goes missing fails the
// test.
struct Section {
  int id;
  int pages;
  std::vector<std::string> entry;    // after openSection, up to the Esc
  std::vector<std::string> leaving;  // after the Esc
  bool fadesIn;
};

// Builds the table on the first call and returns the same one afterwards; the rows own copies of
// their strings, so the locals they are made from may go. Sections 7, 9 and 10 have no row.
const std::vector<Section>& sections() {
  static const std::vector<std::string> clear = {"setTextColour 0", "clearConsole"};
  static const std::vector<std::string> fadeOut = {"readPaletteBlock", "fadePalette out"};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  auto steps = [&](int id, std::initializer_list<std::vector<std::string>> entryParts, bool fadesIn, int pages) {
    std::vector<std::string> entry = join(entryParts);
    entry.push_back("drawArticlePage " + std::to_string(id) + " 1");
    std::vector<std::string> leaving = {"showImage menuPicture"};
    if (fadesIn) leaving.push_back("fadePalette in");
    return Section{id, pages, entry, leaving, fadesIn};
  };
  const std::vector<std::string> palette = {"setPalette"};
  const std::vector<std::string> background = {"showImage articleBackground"};
  // The order of the parts differs between rows and is itself under test: section 3 clears before
  // it fades out, section 5 fades first, section 4 sets its palette after the background and
  // section 8 before the clear. Section 1 neither fades nor sets a palette.
  static const std::vector<Section> table = {
      steps(1, {clear, background}, false, 3),
      steps(2, {clear, fadeOut, palette, background}, true, 3),
      steps(3, {clear, fadeOut, palette, background}, true, 8),
      steps(4, {fadeOut, clear, background, palette}, true, 3),
      steps(5, {fadeOut, clear, palette, background}, false, 4),
      steps(6, {fadeOut, clear, palette, background}, false, 3),
      steps(8, {fadeOut, palette, clear, background}, true, 3),
  };
  return table;
}

TEST(ArticleViewer, EscAsTheFirstKeyRunsEachSectionsWayInAndOut) {
  for (const Section& section : sections()) {
    int ms = 0;
    std::string script = openFromMenu(section.id, ms);
    // openFromMenu leaves in ms the time that later commands count from. Esc waits kEntryMs so
    // that the fade out, 26 * 20 = 520 ms, and the first page are done; the break waits as long
    // again for the way out.
    script += at(ms + kEntryMs, "key Esc") + at(ms + 2 * kEntryMs, "break");
    const ReplayRun run = runReplay(script);
    ASSERT_EQ(run.exitStatus(), 255) << section.id << run.errorOutput();
    std::vector<std::string> expected = section.entry;
    expected.push_back("readKeyCode 27");
    expected.insert(expected.end(), section.leaving.begin(), section.leaving.end());
    EXPECT_EQ(sectionCalls(run.trace()), expected) << "section " << section.id;
  }
}

TEST(ArticleViewer, PagesTurnWithinTheSectionAndRedrawAtItsEnds) {
  // Up on page 1, then Down past the last page: every key redraws a page over
  // a cleared screen and the background, the page kept within the section.
  for (const Section& section : sections()) {
    int ms = 0;
    std::string script = openFromMenu(section.id, ms);
    ms += kEntryMs;
    script += at(ms, "key Up");
    for (int k = 0; k < section.pages; ++k) script += at(ms += 100, "key Down");
    script += at(ms += 100, "key Esc");
    script += at(ms + kEntryMs, "break");
    const ReplayRun run = runReplay(script);
    ASSERT_EQ(run.exitStatus(), 255) << section.id << run.errorOutput();
    // The first 1 is the page drawn on entry, the second the redraw for Up. With 3 pages the Downs
    // add min(2, 3), min(3, 3) and min(4, 3), so the list is 1, 1, 2, 3, 3 before the section
    // number is added.
    std::vector<int> expected = {1, 1};
    for (int k = 1; k <= section.pages; ++k) expected.push_back(std::min(k + 1, section.pages));
    for (int& page : expected) page += section.id * 100;
    EXPECT_EQ(pagesDrawn(run.trace()), expected) << "section " << section.id;

    const std::vector<std::string> calls = sectionCalls(run.trace());
    const auto up = std::find(calls.begin(), calls.end(), "readKeyCode 328");
    ASSERT_NE(up, calls.end());
    // The four calls after the Up key was read: a page change neither fades nor sets the palette,
    // unlike the way into section 2.
    const std::vector<std::string> pageChange(up + 1, std::min(up + 5, calls.end()));
    EXPECT_EQ(pageChange, (std::vector<std::string>{"setTextColour 0", "clearConsole", "showImage articleBackground",
                                                    "drawArticlePage " + std::to_string(section.id) + " 1"}));
  }
}

TEST(ArticleViewer, SceneReportDownDownUpShowsPagesTwoThreeTwoAndReopensOnPageOne) {
  int ms = 0;
  std::string script = openFromMenu(3, ms);
  ms += kEntryMs;
  script += at(ms, "key Down") + at(ms + 100, "key Down") + at(ms + 200, "key Up") + at(ms + 300, "key Esc");
  // Enter comes a full second after the Esc, when the menu is back with this section still
  // selected; the last 301 shows that the page reached before is not remembered.
  script += at(ms + 300 + kEntryMs, "key Enter") + at(ms + 300 + 2 * kEntryMs, "key Esc") +
            at(ms + 300 + 3 * kEntryMs, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  EXPECT_EQ(pagesDrawn(run.trace()), (std::vector<int>{301, 302, 303, 302, 301}));
}

TEST(ArticleViewer, EverySectionLeavesTheMenusColoursBehind) {
  for (const Section& section : sections()) {
    int ms = 0;
    std::string script = openFromMenu(section.id, ms);
    // The script from openFromMenu starts with kToTheMenu; it is cut after that text to put the
    // first snap in time order, 10 ms before kMenuUpMs. With any other start, substr would drop
    // the wrong commands.
    script =
        std::string(kToTheMenu) + at(kMenuUpMs - 10, "snap before") + script.substr(std::string(kToTheMenu).size());
    script += at(ms + kEntryMs, "key Esc") + at(ms + 2 * kEntryMs, "snap after") + at(ms + 2 * kEntryMs + 10, "break");
    const ReplayRun run = runReplay(script);
    ASSERT_EQ(run.exitStatus(), 255) << section.id << run.errorOutput();
    const PngPicture before = run.snapPicture("before");
    const PngPicture after = run.snapPicture("after");
    ASSERT_TRUE(before.indexed && after.indexed);
    // The palettes are compared and not the pixels.
    EXPECT_EQ(after.indexedImage.palette, before.indexedImage.palette) << "section " << section.id;
  }
}

TEST(ArticleViewer, EachRepeatOfAHeldDownKeyTurnsOnePage) {
  int ms = 0;
  std::string script = openFromMenu(3, ms);
  ms += kEntryMs;
  script += at(ms, "keydown Down") + at(ms + 1200, "keyup Down") + at(ms + 1300, "key Esc") +
            at(ms + 1300 + kEntryMs, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  const std::vector<std::string> calls = sectionCalls(trace);
  // The number of repeats is taken from the trace, so the expected pages do not depend on the
  // repeat rate; the test only asks for 3 or more within the 1200 ms.
  const auto downs = std::count(calls.begin(), calls.end(), "readKeyCode 336");
  ASSERT_GE(downs, 3) << "the key repeats while held";
  std::vector<int> expected = {301};
  // Section 3 has 8 pages: the first Down draws 302, the seventh 308, and further ones draw 308
  // again.
  for (int k = 1; k <= downs; ++k) expected.push_back(300 + std::min(k + 1, 8));
  EXPECT_EQ(pagesDrawn(trace), expected);
}

TEST(ArticleViewer, AClickDuringASectionChangesNothing) {
  // A click on the opinion column's button while the editorial is open.
  int ms = 0;
  std::string script = openFromMenu(1, ms);
  ms += kEntryMs;
  script += at(ms, "mouse 200 30") + at(ms, "button down") + at(ms + 50, "button up") + at(ms + 100, "key Esc") +
            at(ms + 100 + kEntryMs, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  // True from an openSection until the menu picture is shown again; mouse reads outside that
  // stretch belong to the menu and are allowed.
  bool open = false;
  std::vector<std::int64_t> opened;
  for (const TraceRecord& record : trace) {
    if (record.op == "openSection") {
      open = true;
      opened.push_back(record.args[0].integer);
    }
    if (open && record.op == "showImage" && record.args[0].text == "menuPicture") open = false;
    EXPECT_FALSE(open && record.op == "mouseCall") << "the mouse is not read in a section";
  }
  // A second entry here would mean that the click was kept and acted on once the menu was back.
  EXPECT_EQ(opened, (std::vector<std::int64_t>{1}));
  EXPECT_EQ(pagesDrawn(trace), (std::vector<int>{101}));
}

// The panel's meters: column range and rows of each channel's mark.
constexpr int kMeterTop = 154;
constexpr int kMeterBottom = 194;

TEST(ArticleViewer, APageWhileTheMusicPlaysShowsItsTextAndMovingMeters) {
  int ms = 0;
  std::string script = openFromMenu(1, ms);
  script += at(ms + 3000, "snap page") + at(ms + 3010, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const PngPicture page = run.snapPicture("page");
  ASSERT_TRUE(page.indexed);
  const auto& pixels = page.indexedImage.indices;
  auto pixel = [&](int x, int y) { return static_cast<int>(pixels[static_cast<std::size_t>(y * 320 + x)]); };

  // Text in the reds of the cycle, in the first slot's rows.
  int red = 0;
  for (int y = 10; y < 16; ++y) {
    for (int x = 1; x < 319; ++x) red += pixel(x, y) >= 35 && pixel(x, y) <= 39;
  }
  EXPECT_GT(red, 20);

  // Every meter shows one mark row in 25..46, below the zero row for a level
  // of 3 or more; at least one channel is playing.
  int playing = 0;
  for (int channel = 1; channel <= 4; ++channel) {
    const int centre = 50 * channel;
    int markRow = -1;
    for (int y = kMeterTop; y <= kMeterBottom; ++y) {
      const int colour = pixel(centre, y);
      if (colour >= 25 && colour <= 46) {
        markRow = y;
        // Colour and row are tied: row 173 has colour 25 and row 194 colour 46. A colour of this
        // range found above row 173 fails here, since the formula gives 24 or less there.
        EXPECT_EQ(colour, 25 + (y - 173)) << "channel " << channel;
        for (int x = centre - 5; x <= centre + 5; ++x) EXPECT_EQ(pixel(x, y), colour) << "channel " << channel;
      }
    }
    // markRow is still -1 when no row matched, so this also catches a meter without a mark.
    ASSERT_GE(markRow, 173) << "channel " << channel;
    playing += markRow > 173;
  }
  EXPECT_GE(playing, 1);
}

}  // namespace
}  // namespace quill::scenario
