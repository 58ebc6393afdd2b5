// The mouse driver's latch of a quick press: seen once by the next read while
// the program keeps reading, never replayed after a reset or a long pause.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/VgaState.h"
#include "platform/Mouse.h"

namespace quill {
namespace {

// Runs short scripts of timed presses, releases, reads and resets against a mouse driver and
// compares the buttons that the reads report. Each case goes through readsOf, which builds its own
// driver, turns the steps into driver calls in order and collects results from the reads alone.
// The times are handed in with the calls, so nothing really waits and a limit can be met to the
// microsecond.
struct Step {
  enum Kind { Press, Release, Read, Reset } kind;
  std::uint64_t atUs;
};

// The buttons each read reports.
std::vector<int> readsOf(const std::vector<Step>& steps) {
  VgaState vga;
  MouseDriver mouse(vga, true);
  std::vector<int> reads;
  for (const Step& step : steps) {
    MouseRegisters registers;
    switch (step.kind) {
      case Step::Press: mouse.buttons(1, step.atUs); break;
      case Step::Release: mouse.buttons(0, step.atUs); break;
      case Step::Read:
        registers.ax = 3;
        mouse.call(registers, step.atUs);
        // A press passes 1 as the buttons, so a read that sees it gives 1 and any other gives 0.
        reads.push_back(registers.bx);
        break;
      case Step::Reset:
        registers.ax = 0;
        mouse.call(registers, step.atUs);
        break;
    }
  }
  return reads;
}

TEST(MouseLatch, AQuickPressIsReadOnceAndOnlyWhileTheProgramReads) {
  constexpr std::uint64_t kLatch = MouseDriver::kLatchUs;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<int> reads;
  };
  // The limit includes its last microsecond: a tap at 5 is still seen by a read at kLatch + 5 but
  // gone at kLatch + 6.
  const std::vector<Case> cases = {
      {"held across a read", {{Step::Read, 0}, {Step::Press, 5}, {Step::Read, 10}, {Step::Read, 20}}, {0, 1, 1}},
      {"a tap between two reads",
       {{Step::Read, 0}, {Step::Press, 5}, {Step::Release, 5}, {Step::Read, 10}, {Step::Read, 20}},
       {0, 1, 0}},
      {"a tap cleared by a reset",
       {{Step::Read, 0}, {Step::Press, 5}, {Step::Release, 5}, {Step::Reset, 8}, {Step::Read, 10}},
       {0, 0}},
      {"a tap before any read", {{Step::Press, 5}, {Step::Release, 5}, {Step::Read, 10}}, {0}},
      {"a tap long after the last read",
       {{Step::Read, 0}, {Step::Press, kLatch + 1}, {Step::Release, kLatch + 1}, {Step::Read, kLatch + 10}},
       {0, 0}},
      {"a tap read too late",
       {{Step::Read, 0}, {Step::Press, 5}, {Step::Release, 5}, {Step::Read, kLatch + 6}},
       {0, 0}},
      {"a tap read just in time",
       {{Step::Read, 0}, {Step::Press, 5}, {Step::Release, 5}, {Step::Read, kLatch + 5}},
       {0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readsOf(c.steps), c.reads) << c.what;
  }
}

}  // namespace
}  // namespace quill
