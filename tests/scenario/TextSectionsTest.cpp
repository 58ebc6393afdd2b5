// The review screens, the programming listing and the greetings on the
// virtual host: their steps, the key pauses, the greetings' colours and keys,
// and what each leaves behind for the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScenarioHarness.h"
#include "SectionScripts.h"

namespace quill::scenario {
namespace {

// Section numbers as the menu counts them: openFromMenu takes them, and the openSection record
// carries the same number as its first argument.
constexpr int kReviews = 7;
constexpr int kListing = 9;
constexpr int kGreetings = 10;
// After a fade out of 26 steps of 20 ms, a screen stands.
constexpr int kSettleMs = 1000;

// The calls a section's expected list is compared on. Waits are left out, so a test can pin the
// order of steps without counting delays, and a setTextColour or showImage in the wrong place
// still shows up as an extra entry. Tests that also care about writeLine or mouseCall add them
// through joined.
const std::vector<std::string> kSectionOps = {"readPaletteBlock", "fadePalette", "setVideoMode",
                                              "uncrunchScreen",   "readKeyCode", "clearConsole",
                                              "setPalette",       "showImage",   "setTextColour"};

// Keys pressed every 300 ms from ms on; ms is left after the last.
std::string keys(int count, int& ms, const std::string& key = "Space") {
  // The time is stepped on before each key, so the first comes 300 ms after the time passed in:
  // from 1000, three keys fall at 1300, 1600 and 1900, and ms ends at 1900.
  std::string script;
  for (int k = 0; k < count; ++k) script += at(ms += 300, "key " + key);
  return script;
}

// Order and duplicates are kept.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The way back from the reviews and the listing, where the palette and picture are set before the
// fade in. The greetings fade in first and spell out their own order.
const std::vector<std::string> kMenuBackWithFadeIn = {"setVideoMode 19", "setPalette", "showImage menuPicture",
                                                      "fadePalette in"};

TEST(ReviewScreens, SixKeysTurnTheSixScreensAndTheLastGoesStraightBackToTheMenu) {
  int ms = 0;
  std::string script = openFromMenu(kReviews, ms);
  ms += kSettleMs;
  script += keys(6, ms);
  // The break waits 1000 ms after the last key because the return to the menu ends in a fade; 26
  // steps of 20 ms take 520 ms, and an earlier break could cut the trace short.
  script += at(ms + kSettleMs, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  std::vector<std::string> expected = {"readPaletteBlock", "fadePalette out", "setVideoMode 3"};
  for (int screen = 1; screen <= 6; ++screen) {
    expected.push_back("uncrunchScreen review" + std::to_string(screen));
    expected.push_back("readKeyCode 32");
    // The sixth screen gets no clear: the mode switch back to the menu follows its key directly.
    if (screen < 6) expected.push_back("clearConsole");
  }
  expected.insert(expected.end(), kMenuBackWithFadeIn.begin(), kMenuBackWithFadeIn.end());
  EXPECT_EQ(callsAfterOpening(run.trace(), kSectionOps), expected);
}

// The waits of 100 ms before each screen's key is read.
std::vector<int> pauseStepsPerScreen(const std::vector<TraceRecord>& trace) {
  // One count per screen: each uncrunchScreen after openSection starts a new one at 0, and the 100
  // ms waits that follow add to it. The fade's 20 ms waits don't match, and a wait before the
  // first screen has no count to go to.
  std::vector<int> steps;
  bool open = false;
  for (const TraceRecord& record : trace) {
    if (record.op == "openSection") open = true;
    if (!open) continue;
    if (record.op == "uncrunchScreen") steps.push_back(0);
    if (record.op == "delayMs" && !steps.empty() && record.args[0].integer == 100) ++steps.back();
    // Mode 19 is the menu's, so counting stops here and no later wait is added to the last screen.
    if (record.op == "setVideoMode" && record.args[0].integer == 19) break;
  }
  return steps;
}

TEST(ReviewScreens, EachScreenShowsTheFirst25RowsOfItsStream) {
  int ms = 0;
  std::string script = openFromMenu(kReviews, ms);
  ms += kSettleMs;
  for (int screen = 1; screen <= 6; ++screen) {
    // Each snap is taken before the key that turns its screen. With the first at t, the key falls
    // at t + 100 and the next snap at t + 400, which leaves 300 ms for a pause that looks for keys
    // in steps of 100 ms.
    script += at(ms, "snap review" + std::to_string(screen));
    script += at(ms += 100, "key Space");
    ms += 300;
  }
  script += at(ms + kSettleMs, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  for (std::size_t screen = 0; screen < 6; ++screen) {
    const std::string name = "review" + std::to_string(screen + 1);
    EXPECT_EQ(run.snapText(name), reviewRows(content::reviewScreens[screen])) << name;
  }
}

TEST(ReviewScreens, KeysTypedAheadEachEndOnePauseAfterItsFirstStep) {
  // Three keys typed while the section fades out: the first three screens
  // pass after one step of 100 ms each; the fourth waits for its own key.
  int ms = 0;
  std::string script = openFromMenu(kReviews, ms);
  script += at(ms + 100, "key a") + at(ms + 110, "key b") + at(ms + 120, "key c");
  ms += 3000;
  // The fourth screen's key comes 3300 ms after ms as openFromMenu left it. The fade takes 520 ms
  // and three screens about 100 ms each, so the fourth stands from about 820 ms and waits some 24
  // steps; the check for more than 10 leaves room.
  script += keys(3, ms);
  script += at(ms + kSettleMs, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<int> steps = pauseStepsPerScreen(run.trace());
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0], 1);
  EXPECT_EQ(steps[1], 1);
  EXPECT_EQ(steps[2], 1);
  EXPECT_GT(steps[3], 10) << "the fourth screen waits for a key of its own";
}

TEST(ReviewScreens, AnExtendedKeyAtAPauseIsTakenWholeAndLeavesNothingBehind) {
  // Down and F1 at the first two pauses; each pause takes exactly its key,
  // and back in the menu no key is read that was not pressed.
  int ms = 0;
  std::string script = openFromMenu(kReviews, ms);
  ms += kSettleMs;
  // An extended key reaches a DOS program as a zero and then a scan code. Down's is 80 and F1's
  // 59, and the trace shows each as one code with 256 added, 336 and 315.
  script += at(ms, "key Down");
  script += at(ms += 300, "key F1");
  script += keys(4, ms);
  script += at(ms + kSettleMs, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  const std::vector<int> steps = pauseStepsPerScreen(trace);
  ASSERT_EQ(steps.size(), 6u);
  // A second code left over from Down would end this pause after one step, as a key typed ahead
  // does. F1 comes 300 ms after Down, so more than one step must pass.
  EXPECT_GT(steps[1], 1) << "the second pause waits for F1, not for Down's second code";
  std::vector<std::string> codes;
  // The codes are gathered up to the end of the run, the menu included, so a stray code read there
  // would make a seventh entry.
  for (const std::string& call : callsAfterOpening(trace, {"readKeyCode"})) codes.push_back(call);
  EXPECT_EQ(codes, (std::vector<std::string>{"readKeyCode 336", "readKeyCode 315", "readKeyCode 32", "readKeyCode 32",
                                             "readKeyCode 32", "readKeyCode 32"}));
}

TEST(ProgrammingListing, SevenKeysWriteItsScreensAndTheSeventhClearsBeforeTheModeSwitch) {
  int ms = 0;
  std::string script = openFromMenu(kListing, ms);
  ms += kSettleMs;
  script += keys(7, ms);
  script += at(ms + kSettleMs, "break");
  const ReplayRun run = runReplay(script);
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  std::vector<std::string> calls;
  for (const std::string& call : callsAfterOpening(trace, joined({kSectionOps, {"writeLine"}}))) {
    // Runs of lines written count as one step here.
    if (call == "writeLine" && !calls.empty() && calls.back() == "writeLine") continue;
    // Merging the runs means the number of lines on a screen is not checked, only that some were
    // written before its key.
    calls.push_back(call);
  }
  // No fade out here, unlike the reviews: the screen is cleared in colour 0 and the colour set to
  // 15 before the mode changes.
  std::vector<std::string> expected = {"readPaletteBlock", "setTextColour 0", "clearConsole", "setTextColour 15",
                                       "setVideoMode 3"};
  for (int screen = 1; screen <= 7; ++screen) {
    for (const char* step : {"writeLine", "readKeyCode 32", "clearConsole"}) expected.push_back(step);
  }
  expected.insert(expected.end(), kMenuBackWithFadeIn.begin(), kMenuBackWithFadeIn.end());
  EXPECT_EQ(calls, expected);
}

// The greetings with the given keys pressed once they stand, then Esc.
ReplayRun greetingsWith(const std::vector<std::string>& keysPressed, const std::string& snapName = "") {
  // The entries of keysPressed are whole script commands, such as "key Up" or "mouse 200 30", not
  // bare key names as keys takes. They run 200 ms apart, with Esc 200 ms after the last, or after
  // the settled screen if there are none.
  int ms = 0;
  std::string script = openFromMenu(kGreetings, ms);
  ms += kSettleMs;
  if (!snapName.empty()) script += at(ms, "snap " + snapName);
  for (const std::string& key : keysPressed) script += at(ms += 200, key);
  script += at(ms += 200, "key Esc");
  script += at(ms + kSettleMs, "snap after") + at(ms + kSettleMs + 10, "break");
  return runReplay(script);
}

TEST(Greetings, EveryKeyButEscIsReadAndIgnoredAndEscReturnsThroughABlackPause) {
  const ReplayRun run =
      greetingsWith({"key Up", "key Down", "key Enter", "key x", "key F1", "mouse 200 30", "button down", "button up"});
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  std::vector<std::string> calls;
  // With mouseCall in the filter, a mouse read during the greetings would appear as an extra
  // entry. The key x is expected as 88, the code of the capital letter.
  for (const std::string& call : callsAfterOpening(trace, joined({kSectionOps, {"writeLine", "mouseCall"}}))) {
    if (call == "writeLine" && !calls.empty() && calls.back() == "writeLine") continue;
    calls.push_back(call);
    if (call == "showImage menuPicture") break;  // the menu's own calls follow
  }
  // The palette comes back right after the clear, so the white heading and
  // the meters show; leaving, the fade in runs on the blank screen.
  const std::vector<std::string> expected = {
      "readPaletteBlock", "fadePalette out",  "setTextColour 0",  "clearConsole",     "setTextColour 15",
      "setPalette",       "writeLine",        "setTextColour 25", "writeLine",        "setTextColour 26",
      "writeLine",        "setTextColour 27", "writeLine",        "setTextColour 28", "writeLine",
      "setTextColour 29", "writeLine",        "setTextColour 30", "writeLine",        "setTextColour 31",
      "writeLine",        "setTextColour 29", "writeLine",        "setTextColour 28", "writeLine",
      "readKeyCode 328",  "readKeyCode 336",  "readKeyCode 13",   "readKeyCode 88",   "readKeyCode 315",
      "readKeyCode 27",   "setVideoMode 19",  "fadePalette in",   "setPalette",       "showImage menuPicture"};
  EXPECT_EQ(calls, expected);
}

TEST(Greetings, EachLineShowsInTheColourOfItsAttributeWithTheMetersMoving) {
  const ReplayRun run = greetingsWith({}, "greetings");
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const PngPicture picture = run.snapPicture("greetings");
  ASSERT_TRUE(picture.indexed);
  const auto& indices = picture.indexedImage.indices;
  // Line k stands in character row k-1, pixel rows 8(k-1)..8(k-1)+7.
  const std::vector<int> colours = {0x0F, 0x0F, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, -1, 0x8D, 0x8D, 0x8C, 0x8C};
  // Bit 4 of a text colour becomes bit 7 of the attribute: setTextColour 25 is 16 + 9 and shows as
  // 0x89. The entry -1 is a blank line, which must hold no colour but the background's 0.
  for (std::size_t line = 0; line < colours.size(); ++line) {
    std::vector<int> seen;
    for (int y = static_cast<int>(8 * line); y < static_cast<int>(8 * line + 8); ++y) {
      for (int x = 0; x < 320; ++x) {
        const int colour = indices[static_cast<std::size_t>(y * 320 + x)];
        if (colour != 0 && std::find(seen.begin(), seen.end(), colour) == seen.end()) seen.push_back(colour);
      }
    }
    const std::vector<int> wanted = colours[line] < 0 ? std::vector<int>{} : std::vector<int>{colours[line]};
    // A second colour anywhere in the row makes seen longer than wanted and fails the line.
    EXPECT_EQ(seen, wanted) << "line " << line + 1;
  }
  // The 14 text lines end at pixel row 111 and their colours lie outside 25 to 46, so text cannot
  // be counted as a meter.
  int meterPixels = 0;
  for (int y = 154; y <= 194; ++y) {
    for (int x = 45; x <= 205; ++x) {
      const int colour = indices[static_cast<std::size_t>(y * 320 + x)];
      meterPixels += colour >= 25 && colour <= 46;
    }
  }
  EXPECT_GT(meterPixels, 0) << "the meters draw over the blank screen";
}

TEST(TextSections, EachLeavesTheMenuWithItsPictureAndColoursAndTheMenuAnswersAgain) {
  struct Case {
    int section;
    int keysToLeave;
    const char* key;
  };
  for (const Case& c : {Case{kReviews, 6, "Space"}, Case{kListing, 7, "Space"}, Case{kGreetings, 1, "Esc"}}) {
    int ms = 0;
    std::string script = openFromMenu(c.section, ms);
    // The snap is slipped in between the way to the menu and the rest, so the script's times stay
    // in order. This counts on openFromMenu's script beginning with exactly kToTheMenu.
    script =
        std::string(kToTheMenu) + at(kMenuUpMs - 10, "snap before") + script.substr(std::string(kToTheMenu).size());
    ms += kSettleMs;
    script += keys(c.keysToLeave, ms, c.key);
    // Back in the menu, Down then Enter opens the next section.
    script += at(ms += kSettleMs, "snap after");
    script += at(ms += 10, "key Down");
    script += at(ms += 100, "key Enter");
    script += at(ms + kSettleMs, "break");
    const ReplayRun run = runReplay(script);
    ASSERT_EQ(run.exitStatus(), 255) << c.section << run.errorOutput();
    const PngPicture before = run.snapPicture("before");
    const PngPicture after = run.snapPicture("after");
    ASSERT_TRUE(after.indexed) << c.section;
    EXPECT_EQ(after.indexedImage.palette, before.indexedImage.palette) << c.section;
    // The arrow moves, so only the picture right of its lane is compared.
    for (int y = 0; y < 200; ++y) {
      for (int x = 175; x < 320; ++x) {
        // Within this loop the name hides the script helper at().
        const std::size_t at = static_cast<std::size_t>(y * 320 + x);
        ASSERT_EQ(after.indexedImage.indices[at], before.indexedImage.indices[at]) << c.section << " " << x << "," << y;
      }
    }
    std::vector<std::int64_t> opened;
    for (const TraceRecord& record : run.trace()) {
      if (record.op == "openSection") opened.push_back(record.args[0].integer);
    }
    // The menu must still stand on the section just left, so Down moves one further: 7 opens 8 and
    // 9 opens 10, while 10 wraps round to 1.
    const int next = c.section == kGreetings ? 1 : c.section + 1;
    EXPECT_EQ(opened, (std::vector<std::int64_t>{c.section, next})) << c.section;
  }
}

TEST(TextSections, TheMouseIsNotReadWhileTheyRun) {
  // The greetings are left out here because their own test already filters for mouseCall.
  for (const int section : {kReviews, kListing}) {
    int ms = 0;
    std::string script = openFromMenu(section, ms);
    ms += kSettleMs;
    script += at(ms, "mouse 200 30") + at(ms, "button down") + at(ms + 50, "button up");
    ms += 100;
    script += keys(section == kReviews ? 6 : 7, ms);
    script += at(ms + kSettleMs, "break");
    const ReplayRun run = runReplay(script);
    ASSERT_EQ(run.exitStatus(), 255) << section << run.errorOutput();
    bool open = false;
    for (const TraceRecord& record : run.trace()) {
      if (record.op == "openSection") open = true;
      // The first picture shown after the opening is the menu's, and from there on its own mouse
      // reads are allowed.
      if (record.op == "showImage") open = false;
      EXPECT_FALSE(open && record.op == "mouseCall") << section;
    }
  }
}

}  // namespace
}  // namespace quill::scenario
