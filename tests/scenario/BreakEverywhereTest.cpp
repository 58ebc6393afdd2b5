// A Ctrl-Break and a window close at every stage of the whole-issue tour: in
// the start-up, the dialogue, the menu, every section (pages, key pauses, the
// greetings' loop) and the farewell. Each ends the program with status 255 and
// the music driver stopped, closed and freed where it was playing; only in the
// farewell's last seconds, after its last write, where nothing reads a key or
// writes, does the farewell run to its end with status 0.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ScenarioHarness.h"

namespace quill::scenario {
namespace {

// A break every 500 ms of the tour and a close every 500 ms between them.
constexpr int kStepMs = 500;

// The tour's lines before `ms` but its snaps, then the given command at `ms`.
std::string tourUntil(const std::string& tour, int ms, const std::string& command) {
  std::istringstream lines(tour);
  std::string script;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    int time = 0;
    std::string verb;
    if (line.empty() || line[0] == '#' || !(words >> time >> verb) || time >= ms || verb == "snap") continue;
    script += line + "\n";
  }
  return script + std::to_string(ms) + " " + command + "\n";
}

int lastTime(const std::string& tour) {
  std::istringstream lines(tour);
  int last = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    int time = 0;
    if (!line.empty() && line[0] != '#' && (words >> time)) last = time;
  }
  return last;
}

bool tookTheBreak(const TraceRecord& record) {
  const JsonValue* outcome = record.json.find("outcome");
  return outcome != nullptr && outcome->text == "break";
}

// Runs the tour with the command at every step from firstMs on; returns how
// many runs the farewell completed unbroken.
int endEveryStageWith(const std::string& command, int firstMs) {
  const std::string tour = readFileBytes(QUILL_TOUR_SCRIPT);
  int farewellsCompleted = 0;
  {
    for (int ms = firstMs; ms < lastTime(tour); ms += kStepMs) {
      const ReplayRun run = runReplay(tourUntil(tour, ms, command));
      const std::vector<TraceRecord> trace = run.trace();
      std::size_t taken = trace.size();
      bool playing = false;
      std::vector<std::string> shutdown;
      for (std::size_t i = 0; i < trace.size(); ++i) {
        if (taken == trace.size() && tookTheBreak(trace[i])) taken = i;
        if (taken == trace.size() && trace[i].op == "driverPlay") playing = true;
        if (i > taken && (trace[i].op == "driverStop" || trace[i].op == "driverClose" || trace[i].op == "driverFree")) {
          shutdown.push_back(trace[i].op);
        }
      }
      const std::string at = command + " at " + std::to_string(ms) + " ms";
      if (taken == trace.size()) {
        // Not taken: only the farewell's closing fade lets it pass, and then
        // the farewell ends the run as usual.
        EXPECT_EQ(run.exitStatus(), 0) << at << run.errorOutput();
        if (trace.empty()) continue;
        EXPECT_EQ(trace.back().op, "exit") << at;
        // It came after the farewell's last write, when nothing tests for a
        // break any more, or after the end.
        double lastWriteMs = -1;
        bool farewell = false;
        for (const TraceRecord& record : trace) {
          const bool write = record.op == "writeLine" || record.op == "writeText" || record.op == "writeChar";
          if (write && record.timeMs) lastWriteMs = *record.timeMs;
          farewell |= record.op == "driverSetVolume" && record.args[0].integer == 0;
        }
        EXPECT_TRUE(farewell) << at << ": passed unseen outside the farewell";
        EXPECT_LE(lastWriteMs, ms) << at << ": passed unseen before the farewell's last write";
        ++farewellsCompleted;
        continue;
      }
      EXPECT_EQ(run.exitStatus(), 255) << at << run.errorOutput();
      if (playing) {
        EXPECT_EQ(shutdown, (std::vector<std::string>{"driverStop", "driverClose", "driverFree"})) << at;
      }
    }
  }
  return farewellsCompleted;
}

// The farewell's music fade lasts 2.6 s after its last write, so some steps fall in it.
TEST(BreakEverywhere, ACtrlBreakAtAnyStageEndsTheRunAndReleasesTheDriver) {
  EXPECT_GT(endEveryStageWith("break", kStepMs), 0);
}

TEST(BreakEverywhere, AWindowCloseAtAnyStageEndsTheRunAndReleasesTheDriver) {
  EXPECT_GT(endEveryStageWith("close", kStepMs + kStepMs / 2), 0);
}

}  // namespace
}  // namespace quill::scenario
