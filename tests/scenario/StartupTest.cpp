// The start-up on the virtual host: from the screen DOS left, through the two
// fades and the title, to the welcome lines and Caps Lock, read from the
// trace and from text snaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ScenarioHarness.h"
#include "content/IssueContent.h"
#include "host/Cp437.h"

namespace quill::scenario {
namespace {

constexpr std::string_view kLine3 = "Hey...watch your CAPS lock key go ON.";
constexpr std::string_view kLine4 = "PRETTY NEATO EH! :)";
constexpr std::string_view kLine5 = "Anyways...";

const std::string kBlackRegisters(64 * 6, '0');

bool isFadeStepWait(const TraceRecord& record) {
  return record.op == "delayMs" && record.args == std::vector<JsonValue>{jsonInt(20)};
}

std::size_t indexOf(const std::vector<TraceRecord>& trace, std::string_view op, std::size_t from = 0) {
  for (std::size_t i = from; i < trace.size(); ++i) {
    if (trace[i].op == op) return i;
  }
  return trace.size();
}

double timeOf(const TraceRecord& record) {
  EXPECT_TRUE(record.timeMs.has_value()) << record.op;
  return record.timeMs.value_or(-1);
}

// The 26 block writes of the fade at trace[fadeIndex], 20 ms apart, from one
// colour set to another; the index of the last.
std::size_t expectFade(const std::vector<TraceRecord>& trace, std::size_t fadeIndex, const std::string& fromRgb,
                       const std::string& toRgb) {
  std::vector<std::size_t> writes;
  std::size_t i = fadeIndex + 1;
  for (; i < trace.size(); ++i) {
    if (trace[i].op == "dacWrite") {
      writes.push_back(i);
    } else if (!isFadeStepWait(trace[i])) {
      break;  // the step waits may show; anything else ends the fade
    }
  }
  EXPECT_EQ(writes.size(), 26u);
  for (std::size_t k = 0; k < writes.size(); ++k) {
    const TraceRecord& write = trace[writes[k]];
    EXPECT_EQ(write.first, 0) << "step " << k;
    EXPECT_EQ(write.count, 64) << "step " << k;
    if (k > 0) {
      EXPECT_DOUBLE_EQ(timeOf(write) - timeOf(trace[writes[k - 1]]), 20.0) << "step " << k;
    }
  }
  if (writes.size() != 26) return i;
  EXPECT_EQ(trace[writes.front()].rgb, fromRgb);
  EXPECT_EQ(trace[writes.back()].rgb, toRgb);
  return writes.back();
}

std::u32string screenText(std::string_view pcText) { return utf8ToCodePoints(pcScreenToUtf8(pcText)); }

// A row of the text dump: `text` from column 1, blanks after it.
std::u32string rowOf(std::string_view pcText) {
  std::u32string row = screenText(pcText);
  row.resize(80, U' ');
  return row;
}

// A time for a script line, exact to the microsecond.
std::string scriptTime(double timeMs) {
  const auto us = static_cast<long long>(std::llround(timeMs * 1000));
  std::string fraction = std::to_string(1000 + us % 1000).substr(1);
  return std::to_string(us / 1000) + "." + fraction;
}

TEST(Startup, FadesInTheTitleAndWritesTheWelcome) {
  // By 8 s the welcome is done and the sound set-up waits for its first
  // answer; closing the window then ends the run as a break does.
  const ReplayRun run = runReplay("8000 snap welcome\n9000 close\n");
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  ASSERT_FALSE(trace.empty());

  // The text colours as DOS left them, read before anything fades.
  const std::size_t readIndex = indexOf(trace, "dacRead");
  ASSERT_LT(readIndex, trace.size());
  EXPECT_EQ(trace[readIndex].first, 0);
  EXPECT_EQ(trace[readIndex].count, 64);
  const std::string dosColours = trace[readIndex].rgb;
  ASSERT_EQ(dosColours.size(), 64u * 6);
  EXPECT_NE(dosColours, kBlackRegisters);

  const std::size_t fadeOut = indexOf(trace, "fadePalette", readIndex);
  ASSERT_LT(fadeOut, trace.size());
  const std::size_t fadeOutEnd = expectFade(trace, fadeOut, dosColours, kBlackRegisters);
  const std::size_t fadeIn = indexOf(trace, "fadePalette", fadeOutEnd);
  ASSERT_LT(fadeIn, trace.size());
  EXPECT_LT(indexOf(trace, "clearConsole", fadeOutEnd), fadeIn);
  EXPECT_LT(indexOf(trace, "uncrunchScreen", fadeOutEnd), fadeIn);
  const std::size_t fadeInEnd = expectFade(trace, fadeIn, kBlackRegisters, dosColours);
  EXPECT_EQ(indexOf(trace, "fadePalette", fadeInEnd + 1), trace.size());

  // Then, in order and nothing between: the welcome with its two pauses.
  struct Expected {
    std::string_view op;
    std::vector<JsonValue> args;
  };
  const std::vector<Expected> welcome = {
      {"delayMs", {jsonInt(3000)}},
      {"setTextColour", {jsonInt(15)}},
      {"writeLine", {jsonText(pcTextToUtf8(content::welcomeLine1))}},
      {"writeLine", {jsonText(pcTextToUtf8(content::welcomeLine2))}},
      {"writeLine", {jsonText(kLine3)}},
      {"gotoCell", {jsonInt(1), jsonInt(20)}},
      {"delayMs", {jsonInt(2000)}},
      {"setKeyboardFlag", {jsonInt(64), jsonBool(true)}},
      {"writeLine", {jsonText(kLine4)}},
      {"writeLine", {jsonText(kLine5)}},
  };
  const std::size_t firstPause = [&] {
    std::size_t i = fadeInEnd + 1;
    while (i < trace.size() && isFadeStepWait(trace[i])) ++i;
    return i;
  }();
  std::size_t at = firstPause;
  ASSERT_LE(at + welcome.size(), trace.size());
  // The fade returns after its last step's wait.
  EXPECT_DOUBLE_EQ(timeOf(trace[at]), timeOf(trace[fadeInEnd]) + 20);
  for (const Expected& expected : welcome) {
    EXPECT_EQ(trace[at].op, expected.op) << "record " << at;
    EXPECT_EQ(trace[at].args, expected.args) << "record " << at << " " << expected.op;
    ++at;
  }
  const std::size_t capsPause = firstPause + 6;
  EXPECT_DOUBLE_EQ(timeOf(trace[firstPause + 1]) - timeOf(trace[firstPause]), 3000.0);
  EXPECT_DOUBLE_EQ(timeOf(trace[capsPause + 1]) - timeOf(trace[capsPause]), 2000.0);

  EXPECT_EQ(trace.back().op, "exit");
  EXPECT_EQ(trace.back().status, 255);

  const std::vector<std::u32string> rows = run.snapText("welcome");
  ASSERT_EQ(rows.size(), 25u);
  for (const std::u32string& row : rows) ASSERT_EQ(row.size(), 80u);
  EXPECT_EQ(rows[0], rowOf(content::welcomeLine1));
  EXPECT_EQ(rows[1], rowOf(content::welcomeLine2));
  EXPECT_EQ(rows[2].substr(0, 47), rowOf(kLine3).substr(0, 47));
  EXPECT_NE(rows[2][47], U' ');  // the title's first character, column 48
  EXPECT_EQ(rows[19], rowOf(kLine4));
  EXPECT_EQ(rows[20], rowOf(kLine5));
  // Row 22 is where the sound set-up's prompt goes; below it the clear's blanks.
  for (std::size_t row = 22; row < 25; ++row) EXPECT_EQ(rows[row], rowOf("")) << "row " << row + 1;

  const std::vector<std::vector<std::uint8_t>> attributes = run.snapAttributes("welcome");
  ASSERT_EQ(attributes.size(), 25u);
  const struct {
    std::size_t row;
    std::size_t length;
  } welcomeCells[] = {{0, content::welcomeLine1.size()},
                      {1, content::welcomeLine2.size()},
                      {2, kLine3.size()},
                      {19, kLine4.size()},
                      {20, kLine5.size()}};
  for (const auto& cells : welcomeCells) {
    ASSERT_EQ(attributes[cells.row].size(), 80u);
    for (std::size_t column = 0; column < cells.length; ++column) {
      EXPECT_EQ(attributes[cells.row][column], 0x0F) << "row " << cells.row + 1 << " column " << column + 1;
    }
  }
  for (std::size_t row = 22; row < 25; ++row) {
    EXPECT_EQ(attributes[row], std::vector<std::uint8_t>(80, 0x07)) << "row " << row + 1;
  }

  const PngPicture picture = run.snapPicture("welcome");
  EXPECT_FALSE(picture.indexed);
  ASSERT_EQ(picture.rgb.width, 720);
  ASSERT_EQ(picture.rgb.height, 400);
  const auto& pixels = picture.rgb.pixels;
  const auto rowOneEnd = pixels.begin() + 16 * 720;
  EXPECT_NE(std::find(pixels.begin(), rowOneEnd, 0xFFFFFFu), rowOneEnd);  // white welcome text
  // Rows 24 and 25 (below any cursor): black.
  EXPECT_EQ(std::count(pixels.begin() + 23 * 16 * 720, pixels.end(), 0x000000), 2 * 16 * 720);
}

TEST(Startup, CapsLockPauseComesBetweenTheWelcomeLines) {
  // Where the pause falls comes from a first run's trace.
  const ReplayRun first = runReplay("", {"--until", "10000"});
  const std::vector<TraceRecord> trace = first.trace();
  const auto pause = std::find_if(trace.begin(), trace.end(), [](const TraceRecord& record) {
    return record.op == "delayMs" && record.args == std::vector<JsonValue>{jsonInt(2000)};
  });
  ASSERT_NE(pause, trace.end());

  const ReplayRun run = runReplay(scriptTime(timeOf(*pause) + 1000) + " snap pause\n");
  const std::vector<std::u32string> rows = run.snapText("pause");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], rowOf(content::welcomeLine1));
  EXPECT_EQ(rows[2].substr(0, kLine3.size()), screenText(kLine3));
  EXPECT_EQ(rows[19], rowOf(""));
  EXPECT_EQ(rows[20], rowOf(""));
}

}  // namespace
}  // namespace quill::scenario
