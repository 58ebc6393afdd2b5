// The main menu and the farewell on the virtual host: keys, the wrap, the
// quick exit, the mouse zones, and every line of the farewell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScenarioHarness.h"
#include "host/Cp437.h"

namespace quill::scenario {
namespace {

// "No speaker" answered ahead; the menu is up from about 8.2 s on.
constexpr const char* kToTheMenu = "7000 key n\n7050 key Enter\n";
constexpr int kMenuUpMs = 9000;

std::string at(int ms, const std::string& command) { return std::to_string(ms) + " " + command + "\n"; }

std::vector<const TraceRecord*> records(const std::vector<TraceRecord>& trace, std::string_view op) {
  std::vector<const TraceRecord*> found;
  for (const TraceRecord& record : trace) {
    if (record.op == op) found.push_back(&record);
  }
  return found;
}

// The sections opened, in order.
std::vector<std::int64_t> sectionsOpened(const std::vector<TraceRecord>& trace) {
  std::vector<std::int64_t> sections;
  for (const TraceRecord* record : records(trace, "openSection")) sections.push_back(record->args[0].integer);
  return sections;
}

// How often the menu picture was copied after the menu's own first copy.
std::size_t pictureCopiesAfterSetUp(const std::vector<TraceRecord>& trace) {
  std::size_t copies = 0;
  for (const TraceRecord* record : records(trace, "showImage")) {
    if (record->args[0].text == "menuPicture") ++copies;
  }
  return copies == 0 ? 0 : copies - 1;
}

// The sections that run until Esc; the review screens and the listing take a
// key a screen.
bool runsUntilEsc(std::int64_t section) { return section != 7 && section != 9; }

TEST(MainMenu, UpAndDownWrapAndEachCopiesThePictureOnce) {
  // Up from row 2 gives 182 (the greetings); Down from there gives 2 again.
  // Esc leaves each section; the greetings and the opinion column fade, so
  // they get longer.
  const ReplayRun run =
      runReplay(std::string(kToTheMenu) + at(kMenuUpMs, "key Up") + at(kMenuUpMs + 100, "key Enter") +
                at(kMenuUpMs + 1000, "key Esc") + at(kMenuUpMs + 2000, "key Down") + at(kMenuUpMs + 2100, "key Space") +
                at(kMenuUpMs + 2150, "key Esc") + at(kMenuUpMs + 2200, "key Down") + at(kMenuUpMs + 2300, "key Enter") +
                at(kMenuUpMs + 3300, "key Esc") + at(kMenuUpMs + 4300, "break"));
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  EXPECT_EQ(sectionsOpened(trace), (std::vector<std::int64_t>{10, 1, 2}));
  // Three moves of the arrow, and each section puts the picture back as it leaves.
  EXPECT_EQ(pictureCopiesAfterSetUp(trace), 3u + 3u);
}

TEST(MainMenu, AnIdlePassIsATenMillisecondWaitAKeyboardPollAndAMouseRead) {
  // With nothing pressed, each pass waits 10 ms, polls the keyboard (0.25 ms on the virtual
  // clock, not traced when it finds nothing) and reads the mouse (0.25 ms): the waits fall
  // 10.5 ms apart, one mouse read between each two.
  const ReplayRun run = runReplay(std::string(kToTheMenu) + at(kMenuUpMs + 500, "break"));
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  std::vector<std::size_t> waits;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].op == "delayMs" && trace[i].timeMs && *trace[i].timeMs >= kMenuUpMs) waits.push_back(i);
  }
  ASSERT_GE(waits.size(), 40u);
  for (std::size_t w = 0; w + 1 < waits.size(); ++w) {
    const TraceRecord& wait = trace[waits[w]];
    EXPECT_EQ(wait.args, std::vector<JsonValue>{jsonInt(10)}) << "pass " << w;
    EXPECT_EQ(*trace[waits[w + 1]].timeMs - *wait.timeMs, 10.5) << "pass " << w;
    ASSERT_EQ(waits[w + 1], waits[w] + 2) << "pass " << w << ": one call between two waits";
    EXPECT_EQ(trace[waits[w] + 1].op, "mouseCall");
    EXPECT_EQ(trace[waits[w] + 1].args[0], jsonInt(3));
  }
}

TEST(MainMenu, KeysThatDoNothingAreConsumed) {
  const ReplayRun run =
      runReplay(std::string(kToTheMenu) + at(kMenuUpMs, "key Left") + at(kMenuUpMs + 50, "key Right") +
                at(kMenuUpMs + 100, "key x") + at(kMenuUpMs + 150, "key F1") + at(kMenuUpMs + 200, "key Enter") +
                at(kMenuUpMs + 300, "break"));
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  EXPECT_EQ(sectionsOpened(trace), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(pictureCopiesAfterSetUp(trace), 0u);
  std::vector<std::int64_t> codes;
  for (const TraceRecord* record : records(trace, "readKeyCode")) {
    if (record->result) codes.push_back(record->result->integer);  // not the read that took the break
  }
  // n and Enter of the dialogue come through readChar; here only the menu's keys.
  EXPECT_EQ(codes, (std::vector<std::int64_t>{331, 333, 'X', 315, 13}));
}

TEST(MainMenu, EachQuickExitKeyStopsClosesAndFreesAndEndsInMode13h) {
  for (const std::string key : {"p", "shift+p", "c", "shift+c"}) {
    const ReplayRun run =
        runReplay(std::string(kToTheMenu) + at(kMenuUpMs, "key " + key) + at(kMenuUpMs + 100, "snap end"));
    ASSERT_EQ(run.exitStatus(), 0) << key << run.errorOutput();
    const std::vector<TraceRecord> trace = run.trace();
    ASSERT_EQ(trace.back().op, "exit");
    std::vector<std::string> tail;
    for (std::size_t i = trace.size() - 6; i + 1 < trace.size(); ++i) tail.push_back(trace[i].op);
    EXPECT_EQ(tail, (std::vector<std::string>{"driverStop", "driverClose", "driverFree", "freeBlock", "endProgram"}))
        << key;
    EXPECT_TRUE(run.snapPicture("end").indexed) << key << ": still in mode 13h";
  }
}

TEST(Farewell, EscAsTheFirstKeyGivesTheWholeFarewell) {
  const ReplayRun run =
      runReplay(std::string(kToTheMenu) + at(kMenuUpMs, "key Esc") + at(kMenuUpMs + 6000, "snap end"));
  ASSERT_EQ(run.exitStatus(), 0) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  std::size_t farewell = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].op == "setVideoMode" && trace[i].args[0].integer == 3) farewell = i;
  }
  ASSERT_GT(farewell, 0u);
  std::vector<std::int64_t> volumes;
  std::vector<std::string> ends;
  double waitsMs = 0;
  for (std::size_t i = farewell; i < trace.size(); ++i) {
    const TraceRecord& record = trace[i];
    if (record.op == "driverSetVolume") volumes.push_back(record.args[0].integer);
    if (record.op == "delayMs" && volumes.empty()) waitsMs += static_cast<double>(record.args[0].integer);
    if (record.op == "driverStop" || record.op == "driverClose" || record.op == "driverFree") ends.push_back(record.op);
  }
  ASSERT_EQ(volumes.size(), 65u);
  for (std::size_t v = 0; v < volumes.size(); ++v) EXPECT_EQ(volumes[v], 64 - static_cast<std::int64_t>(v));
  EXPECT_EQ(ends, (std::vector<std::string>{"driverStop", "driverClose", "driverFree"}));
  EXPECT_EQ(waitsMs, 1650.0);

  const auto rows = run.snapText("end");
  const auto attributes = run.snapAttributes("end");
  for (int row = 0; row < 7; ++row) {
    EXPECT_NE(rows[static_cast<std::size_t>(row)], std::u32string(80, U' ')) << "row " << row + 1;
    for (std::size_t column = 0; column < 80 && rows[static_cast<std::size_t>(row)][column] != U' '; ++column) {
      EXPECT_EQ(attributes[static_cast<std::size_t>(row)][column], 0x0F) << "row " << row + 1;
    }
  }
  EXPECT_EQ(rows[6].substr(0, 19), U"FADING DA'TUNES...!");
  EXPECT_EQ(rows[2].substr(0, 14), std::u32string(14, U' ')) << "line 3 starts with 14 spaces";
  EXPECT_EQ(rows[7], std::u32string(80, U' '));
}

// One click: the pointer to (x, y), the button held for `holdMs`.
std::string click(int ms, const std::string& x, int y, int holdMs = 25) {
  return at(ms, "mouse " + x + " " + std::to_string(y)) + at(ms, "button down") + at(ms + holdMs, "button up");
}

TEST(MouseZones, ThresholdsAndRowsOpenTheirSections) {
  struct Case {
    std::string x;  // pixel column, may end in .5
    int y;
    std::vector<std::int64_t> opened;  // the sections one held pass opens
  };
  const std::vector<Case> cases = {
      {"169.5", 5, {}},    {"170", 5, {1}},     {"200", 18, {}},      {"200", 19, {}},      {"200", 20, {}},
      {"170", 30, {}},     {"170.5", 30, {2}},  {"173.5", 45, {}},    {"174", 45, {3}},     {"171.5", 70, {4}},
      {"172", 90, {5}},    {"172.5", 110, {6}}, {"173", 120, {6, 7}}, {"173", 121, {6, 7}}, {"173", 130, {7}},
      {"173.5", 150, {8}}, {"174", 170, {9}},   {"174.5", 185, {10}}, {"174", 185, {}},     {"200", 193, {}},
      {"200", 199, {}},
  };
  for (const Case& c : cases) {
    // Held for 15 ms, the button is seen by one pass or two; a section that
    // runs until Esc gets one, and Esc in the menu itself would start the farewell.
    const bool leavesOnEsc = std::any_of(c.opened.begin(), c.opened.end(), runsUntilEsc);
    const ReplayRun run =
        runReplay(std::string(kToTheMenu) + click(kMenuUpMs, c.x, c.y, 15) +
                  (leavesOnEsc ? at(kMenuUpMs + 100, "key Esc") : "") + at(kMenuUpMs + 2000, "break"));
    ASSERT_EQ(run.exitStatus(), 255) << c.x << "," << c.y << run.errorOutput();
    const std::vector<std::int64_t> opened = sectionsOpened(run.trace());
    // A pass that sees the button opens the zones' sections once each.
    EXPECT_LE(opened.size(), 2 * c.opened.size()) << c.x << "," << c.y;
    std::vector<std::int64_t> once(
        opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(std::min(opened.size(), c.opened.size())));
    EXPECT_EQ(once, c.opened) << c.x << "," << c.y;
  }
}

TEST(MouseZones, TheCallsAroundAClickAtTheRightEdge) {
  // x 349 and more passes every zone's threshold: one show call each for zones
  // 2..10; the click's row opens section 5 after a reset.
  const ReplayRun run = runReplay(std::string(kToTheMenu) + click(kMenuUpMs, "300", 85, 15) +
                                  at(kMenuUpMs + 100, "key Esc") + at(kMenuUpMs + 2000, "break"));
  ASSERT_EQ(run.exitStatus(), 255);
  const std::vector<TraceRecord> trace = run.trace();
  std::size_t open = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].op == "openSection") {
      open = i;
      break;
    }
  }
  ASSERT_GT(open, 3u);
  EXPECT_EQ(trace[open].args[0].integer, 5);
  // Before it: two reads, shows for zones 2..4, and the reset.
  std::vector<std::int64_t> functions;
  for (std::size_t i = open - 6; i < open; ++i) {
    ASSERT_EQ(trace[i].op, "mouseCall") << i;
    functions.push_back(trace[i].args[0].integer);
  }
  EXPECT_EQ(functions, (std::vector<std::int64_t>{3, 3, 1, 1, 1, 0}));
  // The industry news runs without the mouse and leaves with the menu picture.
  std::size_t i = open + 1;
  for (; i < trace.size() && !(trace[i].op == "showImage" && trace[i].args[0].text == "menuPicture"); ++i) {
    ASSERT_NE(trace[i].op, "mouseCall") << i;
  }
  ASSERT_LT(i, trace.size());
  // After it: shows for zones 5..10, then the pass's wait.
  functions.clear();
  ++i;
  for (; i < trace.size() && trace[i].op == "mouseCall"; ++i) functions.push_back(trace[i].args[0].integer);
  EXPECT_EQ(functions, std::vector<std::int64_t>(6, 1));
  EXPECT_EQ(trace[i].op, "delayMs");
}

TEST(MouseZones, AKeyAndAHeldButtonInOnePassTakeTheKeyFirst) {
  // The editorial opened by the key runs until Esc; the button is still held
  // when it returns, and opens the industry news.
  const ReplayRun run =
      runReplay(std::string(kToTheMenu) + at(kMenuUpMs, "mouse 200 90") + at(kMenuUpMs, "button down") +
                at(kMenuUpMs, "key Enter") + at(kMenuUpMs + 50, "key Esc") + at(kMenuUpMs + 100, "button up") +
                at(kMenuUpMs + 1500, "key Esc") + at(kMenuUpMs + 2500, "break"));
  ASSERT_EQ(run.exitStatus(), 255);
  const std::vector<std::int64_t> opened = sectionsOpened(run.trace());
  ASSERT_GE(opened.size(), 2u);
  EXPECT_EQ(opened[0], 1);
  EXPECT_EQ(opened[1], 5);
}

TEST(MouseZones, AQuickTapIsSeenByTheNextLookAndATapWhereNothingReadsIsNot) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::int64_t> opened;
  };
  const std::vector<Case> cases = {
      // Pressed and released between two of the menu's looks (as one X
      // request, a touchpad's tap): the next look sees it, the industry news opens.
      {"a tap in the menu", click(kMenuUpMs, "200", 90, 0) + at(kMenuUpMs + 100, "key Esc"), {5}},
      {"a tap of a millisecond", click(kMenuUpMs, "200", 90, 1) + at(kMenuUpMs + 100, "key Esc"), {5}},
      // In the editorial nothing reads the mouse: its taps are not replayed in the menu.
      {"a tap in a section",
       at(kMenuUpMs, "key Enter") + click(kMenuUpMs + 500, "200", 90, 0) + at(kMenuUpMs + 1000, "key Esc"),
       {1}},
      {"a tap just before leaving a section",
       at(kMenuUpMs, "key Enter") + click(kMenuUpMs + 990, "200", 90, 0) + at(kMenuUpMs + 1000, "key Esc"),
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReplayRun run = runReplay(std::string(kToTheMenu) + c.script + at(kMenuUpMs + 2500, "break"));
    ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
    EXPECT_EQ(sectionsOpened(run.trace()), c.opened);
  }
}

TEST(MouseZones, WithoutAMouseDriverTheKeyboardStillWorks) {
  const ReplayRun run =
      runReplay(std::string(kToTheMenu) + click(kMenuUpMs, "200", 90, 100) + at(kMenuUpMs + 200, "key Down") +
                    at(kMenuUpMs + 300, "key Enter") + at(kMenuUpMs + 400, "break"),
                {"--no-mouse"});
  ASSERT_EQ(run.exitStatus(), 255);
  EXPECT_EQ(sectionsOpened(run.trace()), (std::vector<std::int64_t>{2}));
}

}  // namespace
}  // namespace quill::scenario
