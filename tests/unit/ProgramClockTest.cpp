// The program's clock in a window: a program of 10 ms passes, run against a
// simulated real clock once with every wait woken on time and once with the
// waits that may run late batched, must see each input in the same pass and
// show the same screens in its frames, with fewer wake-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "host/present/ProgramClock.h"

namespace quill {
namespace {

constexpr std::uint64_t kPassUs = 10'000;
constexpr std::uint64_t kFrameUs = 14'286;
constexpr std::uint64_t kPassCostUs = 40;  // real time a pass takes, but where a test says

struct PassesRun {
  std::vector<std::vector<int>> inputsSeen;  // by pass: the inputs delivered before it
  std::map<std::uint64_t, int> frames;       // a frame's time on the program's clock: the pass it shows
  int wakeUps = 0;
  std::uint64_t mostLagUs = 0;  // of the program's clock behind the real one, as a pass begins
};

// Inputs arrive at their real times; a sleep ends early when one does, as a
// sleep on the window system's connection. Frames go out at most one every
// kFrameUs, each as its wait begins when it falls due within that wait.
PassesRun runPasses(bool batching, const std::vector<std::uint64_t>& inputUs, int passes, bool shown,
                    std::uint64_t passCostUs = kPassCostUs) {
  ProgramClock<int> clock(batching);
  PassesRun run;
  std::uint64_t realUs = 0;
  std::size_t nextInput = 0;
  std::vector<int> delivered;
  std::uint64_t nextFrameUs = 0;
  int screen = -1;  // the pass whose screen the frame buffer holds
  auto seeArrivals = [&] {
    for (; nextInput < inputUs.size() && inputUs[nextInput] <= realUs; ++nextInput) {
      clock.arrived(realUs, static_cast<int>(nextInput));
    }
  };
  for (int pass = 0; pass < passes; ++pass) {
    run.inputsSeen.push_back(delivered);
    run.mostLagUs = std::max(run.mostLagUs, realUs - clock.nowUs());
    screen = pass;
    realUs += passCostUs;
    const std::uint64_t deadlineUs = clock.nowUs() + kPassUs;
    for (;;) {
      seeArrivals();
      clock.advanceTo(clock.nowUs(), [&](int input) { delivered.push_back(input); });
      if (clock.nowUs() >= deadlineUs) break;
      if (shown && nextFrameUs < deadlineUs && run.frames.count(nextFrameUs) == 0 &&
          (run.frames.empty() || run.frames.rbegin()->second != screen)) {
        run.frames[clock.nowUs()] = screen;
        nextFrameUs = nextFrameUs + kFrameUs > clock.nowUs() ? nextFrameUs + kFrameUs : clock.nowUs() + kFrameUs;
        continue;
      }
      const auto step = clock.next(deadlineUs, kClockNever, realUs, shown ? nextFrameUs : kClockNever);
      if (!step.sleep) {
        clock.advanceTo(step.untilUs, [&](int input) { delivered.push_back(input); });
        continue;
      }
      clock.advanceTo(realUs, [&](int input) { delivered.push_back(input); });
      ++run.wakeUps;
      const std::uint64_t arrivalUs = nextInput < inputUs.size() ? inputUs[nextInput] : kClockNever;
      realUs = std::max(realUs, std::min(step.untilUs, arrivalUs));
    }
  }
  return run;
}

TEST(ProgramClock, BatchedPassesSeeTheirInputAndShowTheirFramesAsOnTimeOnes) {
  std::mt19937 random(28);
  for (const bool shown : {true, false}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message() << (shown ? "shown" : "minimised") << ", round " << round);
      std::vector<std::uint64_t> inputUs;
      for (std::uint64_t t = 0; t < 2'000'000;) {
        t += 1 + random() % (round % 2 == 0 ? 60'000 : 400'000);  // bursts of keys and quiet spells
        inputUs.push_back(t);
      }
      const PassesRun onTime = runPasses(false, inputUs, 200, shown);
      const PassesRun batched = runPasses(true, inputUs, 200, shown);
      ASSERT_EQ(batched.inputsSeen.size(), onTime.inputsSeen.size());
      for (std::size_t pass = 0; pass < onTime.inputsSeen.size(); ++pass) {
        ASSERT_EQ(batched.inputsSeen[pass], onTime.inputsSeen[pass]) << "pass " << pass;
      }
      EXPECT_EQ(batched.frames, onTime.frames);
      EXPECT_LE(batched.wakeUps, onTime.wakeUps);
    }
  }
}

TEST(ProgramClock, WithoutInputAWaitWakesAtTheNextFrameOrWithNothingShownSeldom) {
  const PassesRun onTime = runPasses(false, {}, 200, true);
  const PassesRun batched = runPasses(true, {}, 200, true);
  EXPECT_EQ(batched.frames, onTime.frames);
  EXPECT_EQ(onTime.wakeUps, 200);
  // 2 s of passes: a wake-up for each of the 140 frames at most.
  EXPECT_LE(batched.wakeUps, 2'000'000 / static_cast<int>(kFrameUs) + 1);
  const PassesRun unseen = runPasses(true, {}, 200, false);
  EXPECT_LE(unseen.wakeUps, 2'000'000 / static_cast<int>(ProgramClock<int>::kUnseenWakeUs) + 1);
}

TEST(ProgramClock, PassesSlowerThanTheirWaitsTakeTheClockAlong) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "minimised");
    const std::uint64_t mostLagUs = ProgramClock<int>::kMostLagUs + (shown ? 0 : ProgramClock<int>::kUnseenWakeUs);
    // 15 ms passes with 10 ms waits, a key every 100 ms: no key waits for
    // more than the clock's greatest lag before a pass sees it.
    std::vector<std::uint64_t> inputUs;
    for (std::uint64_t t = 50'000; t < 3'000'000; t += 100'000) inputUs.push_back(t);
    const PassesRun run = runPasses(true, inputUs, 200, shown, 15'000);
    EXPECT_LE(run.mostLagUs, mostLagUs + 15'000);
    EXPECT_GE(run.inputsSeen.back().size(), inputUs.size() - (mostLagUs + 15'000) / 100'000 - 1);
  }
}

// The rule a wait follows, case by case: the clock at 100 ms, a pass's wait
// for 110 ms; the next frame may be shown at frameSlotUs (kClockNever: nothing
// is shown). Time is in microseconds.
TEST(ProgramClock, EachWaitMovesTheClockOrSleepsUntilWhatIsDueFirst) {
  using Step = ProgramClock<int>::Step;
  constexpr std::uint64_t kNow = 100'000;
  constexpr std::uint64_t kDeadline = 110'000;
  const struct {
    const char* name;
    bool batching;
    std::int64_t inputAgoUs;       // the last input's delivery before kNow; < 0: none
    std::uint64_t waitingInputUs;  // the stamp of input not yet delivered, or kClockNever
    std::uint64_t dueUs;           // the host's own next event (a frame, a repeat)
    std::uint64_t realUs;
    std::uint64_t frameSlotUs;
    Step expected;
  } cases[] = {
      {"woken on time: sleeps to the deadline",
       false,
       -1,
       kClockNever,
       kClockNever,
       101'000,
       114'000,
       {true, kDeadline, true}},
      {"shown: sleeps to the next frame, past the deadline",
       true,
       -1,
       kClockNever,
       kClockNever,
       101'000,
       114'000,
       {true, 114'000, false}},
      {"shown, the frame before the deadline: sleeps to the deadline",
       true,
       -1,
       kClockNever,
       kClockNever,
       101'000,
       105'000,
       {true, kDeadline, false}},
      {"the host's own event first: sleeps to it",
       true,
       -1,
       kClockNever,
       108'000,
       101'000,
       114'000,
       {true, 108'000, false}},
      {"nothing shown: sleeps to the next quarter second",
       true,
       -1,
       kClockNever,
       kClockNever,
       101'000,
       kClockNever,
       {true, 250'000, false}},
      {"nothing shown, the host's own event first",
       true,
       -1,
       kClockNever,
       180'000,
       101'000,
       kClockNever,
       {true, 180'000, false}},
      {"just after input: on time", true, 10'000, kClockNever, kClockNever, 101'000, 114'000, {true, kDeadline, true}},
      {"40 ms after input: may run late again",
       true,
       40'000,
       kClockNever,
       kClockNever,
       101'000,
       114'000,
       {true, 114'000, false}},
      {"input waiting, its stamp passed: the clock moves to it",
       true,
       -1,
       104'000,
       kClockNever,
       106'000,
       114'000,
       {false, 104'000, false}},
      {"the deadline passed: the clock moves to it",
       true,
       -1,
       kClockNever,
       kClockNever,
       112'000,
       114'000,
       {false, kDeadline, false}},
      {"shown, 30 ms behind the real clock at most",
       true,
       -1,
       kClockNever,
       kClockNever,
       200'000,
       114'000,
       {false, 170'000, false}},
      {"nothing shown, 280 ms behind at most",
       true,
       -1,
       kClockNever,
       kClockNever,
       400'000,
       kClockNever,
       {false, 120'000, false}},
  };
  for (const auto& c : cases) {
    ProgramClock<int> clock(c.batching);
    if (c.inputAgoUs >= 0) {
      clock.advanceTo(kNow - static_cast<std::uint64_t>(c.inputAgoUs), [](int) {});
      clock.inputDelivered();
    }
    clock.advanceTo(kNow, [](int) {});
    if (c.waitingInputUs != kClockNever) clock.arrived(c.waitingInputUs, 1);
    const Step step = clock.next(kDeadline, c.dueUs, c.realUs, c.frameSlotUs);
    EXPECT_EQ(step.sleep, c.expected.sleep) << c.name;
    EXPECT_EQ(step.untilUs, c.expected.untilUs) << c.name;
    EXPECT_EQ(step.onTime, c.expected.onTime) << c.name;
  }
}

TEST(ProgramClock, InputWaitsForItsStampAndKeepsTheWaitsOnTimeAfterIt) {
  ProgramClock<int> clock;
  std::vector<int> delivered;
  auto deliver = [&](int input) { delivered.push_back(input); };
  clock.advanceTo(5'000, deliver);
  clock.arrived(3'000, 1);  // stamped on a clock already past it: delivered without the clock moving
  clock.arrived(12'000, 2);
  // A wait for 10 ms while the real clock stands at 30 ms: the clock moves to
  // the first stamp, then to the deadline, the second input left for later.
  auto step = clock.next(10'000, kClockNever, 30'000, 40'000);
  EXPECT_FALSE(step.sleep);
  EXPECT_EQ(step.untilUs, 5'000u);
  clock.advanceTo(step.untilUs, deliver);
  EXPECT_EQ(delivered, (std::vector<int>{1}));
  step = clock.next(10'000, kClockNever, 30'000, 40'000);
  EXPECT_EQ(step.untilUs, 10'000u);
  clock.advanceTo(step.untilUs, deliver);
  EXPECT_EQ(delivered, (std::vector<int>{1}));
  EXPECT_EQ(clock.nowUs(), 10'000u);
  clock.advanceTo(12'000, deliver);
  EXPECT_EQ(delivered, (std::vector<int>{1, 2}));
  // Right after input a wait sleeps to its deadline, on time.
  step = clock.next(22'000, kClockNever, 15'000, 40'000);
  EXPECT_TRUE(step.sleep);
  EXPECT_EQ(step.untilUs, 22'000u);
  EXPECT_TRUE(step.onTime);
  // So after the host's own input (a typematic repeat).
  clock.advanceTo(60'000, deliver);
  clock.inputDelivered();
  step = clock.next(70'000, kClockNever, 60'000, 75'000);
  EXPECT_EQ(step.untilUs, 70'000u);
  EXPECT_TRUE(step.onTime);
  // Later it sleeps to the next frame, or to the host's own next event.
  clock.advanceTo(110'000, deliver);
  step = clock.next(120'000, kClockNever, 110'000, 125'000);
  EXPECT_EQ(step.untilUs, 125'000u);
  EXPECT_FALSE(step.onTime);
  step = clock.next(120'000, 122'000, 110'000, 125'000);
  EXPECT_EQ(step.untilUs, 122'000u);
}

}  // namespace
}  // namespace quill
