// Mixing ahead of an audio device: the device's buffers and the program's
// waits played out on one simulated clock. The source numbers its frames, so
// what the device takes shows any frame lost, repeated or out of order, and
// when each was mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "host/present/MixAhead.h"

namespace quill {
namespace {

constexpr std::size_t kDeviceFrames = 1024;
constexpr double kDevicePeriodUs = kDeviceFrames * 1e6 / kAudioRateHz;
constexpr std::uint64_t kRunUs = 10'000'000;

// Each frame holds its number; each render is noted with its time and thread.
class NumberedSource final : public AudioSource {
 public:
  void renderAudio(std::int16_t* stereoFrames, std::size_t frameCount) override {
    for (std::size_t i = 0; i < frameCount; ++i) {
      stereoFrames[2 * i] = static_cast<std::int16_t>(next & 0x7FFF);
      stereoFrames[2 * i + 1] = static_cast<std::int16_t>(next >> 15);
      mixedAtUs.push_back(nowUs);
      ++next;
    }
    renders.push_back({frameCount, nowUs, onDevice});
  }
  struct Render {
    std::size_t frames;
    std::uint64_t atUs;
    bool onDevice;
  };
  std::uint64_t next = 0;
  std::uint64_t nowUs = 0;
  bool onDevice = false;
  std::vector<std::uint64_t> mixedAtUs;  // by frame number
  std::vector<Render> renders;
};

struct Case {
  std::string name;
  std::uint64_t wakeEveryUs;       // the program's waits end this often
  double devicePace;               // the device's clock against the program's
  std::uint64_t asleepFromUs = 0;  // the program in one long wait, from..to
  std::uint64_t asleepToUs = 0;
};

struct Outcome {
  bool inOrder = true;
  std::uint64_t longestWaitUs = 0;  // from the mixer to the device
  std::size_t mostFramesAtOnce = 0;
  std::size_t fewestFramesOnProgram = kDeviceFrames;
  std::uint64_t longestProgramGapUs = 0;  // between the program's mixes
  std::size_t framesMixedOnDevice = 0;    // after the device's first buffer
};

Outcome play(const Case& c) {
  NumberedSource source;
  MixAhead ahead(source, kDeviceFrames);
  Outcome outcome;
  std::vector<std::int16_t> buffer(2 * kDeviceFrames);
  std::uint64_t expected = 0;
  std::uint64_t nextWakeUs = 0;
  std::uint64_t lastProgramMixUs = 0;
  for (int take = 0;; ++take) {
    const auto takeUs = static_cast<std::uint64_t>(take * kDevicePeriodUs * c.devicePace);
    if (takeUs > kRunUs) break;
    for (; nextWakeUs < takeUs; nextWakeUs += c.wakeEveryUs) {
      if (nextWakeUs >= c.asleepFromUs && nextWakeUs < c.asleepToUs) continue;
      source.nowUs = nextWakeUs;
      source.onDevice = false;
      const std::size_t before = source.renders.size();
      ahead.mixDue(nextWakeUs);
      if (source.renders.size() == before) continue;
      outcome.longestProgramGapUs = std::max(outcome.longestProgramGapUs, nextWakeUs - lastProgramMixUs);
      lastProgramMixUs = nextWakeUs;
    }
    source.nowUs = takeUs;
    source.onDevice = true;
    const std::size_t rendersBefore = source.renders.size();
    ahead.take(buffer.data(), kDeviceFrames, takeUs);
    for (std::size_t r = rendersBefore; r < source.renders.size() && take > 0; ++r) {
      outcome.framesMixedOnDevice += source.renders[r].frames;
    }
    for (std::size_t i = 0; i < kDeviceFrames; ++i) {
      const auto number =
          static_cast<std::uint64_t>(buffer[2 * i] & 0x7FFF) | static_cast<std::uint64_t>(buffer[2 * i + 1]) << 15;
      outcome.inOrder = outcome.inOrder && number == expected;
      if (number < source.mixedAtUs.size()) {
        outcome.longestWaitUs = std::max(outcome.longestWaitUs, takeUs - source.mixedAtUs[number]);
      }
      ++expected;
    }
  }
  for (const NumberedSource::Render& render : source.renders) {
    outcome.mostFramesAtOnce = std::max(outcome.mostFramesAtOnce, render.frames);
    if (!render.onDevice) outcome.fewestFramesOnProgram = std::min(outcome.fewestFramesOnProgram, render.frames);
  }
  return outcome;
}

// The program's 10 ms passes keep the sound mixed ahead: the device's thread
// mixes nothing, each mix is a level update of 12 ms of music at most, a
// level update comes at least every 12 ms, and no frame waits over 50 ms for the
// device, whatever the device's clock does against the program's.
TEST(MixAhead, TheProgramsWakesMixInSmallStepsAheadOfTheDevice) {
  const Case cases[] = {
      {"passes of 10 ms", 10'000, 1.0},
      {"a device 0.5 % fast", 10'000, 0.995},
      {"a device 0.5 % slow", 10'000, 1.005},
      {"polls every ms", 1'000, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = play(c);
    EXPECT_TRUE(outcome.inOrder);
    EXPECT_EQ(outcome.framesMixedOnDevice, 0u);
    EXPECT_LE(outcome.mostFramesAtOnce, 512u);
    EXPECT_GE(outcome.fewestFramesOnProgram, MixAhead::kFewestFramesAtOnce);
    EXPECT_LE(outcome.longestProgramGapUs, 12'000u);
    EXPECT_LE(outcome.longestWaitUs, 50'000u);
  }
}

// While the program sleeps in a long wait, or before its first wait, the
// device's thread mixes what it needs: no gap, nothing out of order.
TEST(MixAhead, WhatTheProgramHasNotMixedTheDeviceMixesItself) {
  const Case cases[] = {
      {"three seconds asleep", 10'000, 1.0, 2'000'000, 5'000'000},
      {"waits of 100 ms", 100'000, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = play(c);
    EXPECT_TRUE(outcome.inOrder);
    EXPECT_GT(outcome.framesMixedOnDevice, 0u);
    EXPECT_LE(outcome.mostFramesAtOnce, 512u);
    EXPECT_LE(outcome.longestWaitUs, 50'000u);
  }
}

// The program's 10 ms passes, the sound mixed far ahead for the passes from
// farFromUs to farToUs. Its thread wakes for each pass, or while the sound is
// mixed far ahead every farWakeEveryUs (a window with nothing shown), and
// then runs the passes whose time has come one after the other, each mixing
// at its own time. The device takes its buffers on time.
struct PassesPlayed {
  std::vector<std::uint64_t> mixedByPass;  // frames mixed once each pass has mixed
  std::size_t framesMixedOnDevice = 0;     // after its first buffer
  bool inOrder = true;
};

PassesPlayed playPasses(std::uint64_t farWakeEveryUs, std::uint64_t farFromUs, std::uint64_t farToUs) {
  constexpr std::uint64_t kPassUs = 10'000;
  const auto far = [&](std::uint64_t us) { return us >= farFromUs && us < farToUs; };
  NumberedSource source;
  MixAhead ahead(source, kDeviceFrames);
  PassesPlayed played;
  std::vector<std::int16_t> buffer(2 * kDeviceFrames);
  std::uint64_t expected = 0;
  std::uint64_t wakeUs = 0;
  std::uint64_t passUs = 0;
  for (int take = 0;; ++take) {
    const auto takeUs = static_cast<std::uint64_t>(take * kDevicePeriodUs);
    if (takeUs > kRunUs) break;
    for (; wakeUs < takeUs; wakeUs += far(wakeUs) ? farWakeEveryUs : kPassUs) {
      source.nowUs = wakeUs;
      source.onDevice = false;
      for (; passUs <= wakeUs; passUs += kPassUs) {
        ahead.mixFarAhead(far(passUs));
        ahead.mixDue(passUs);
        played.mixedByPass.push_back(source.next);
      }
    }
    source.nowUs = takeUs;
    source.onDevice = true;
    const std::size_t rendersBefore = source.renders.size();
    ahead.take(buffer.data(), kDeviceFrames, takeUs);
    for (std::size_t r = rendersBefore; r < source.renders.size() && take > 0; ++r) {
      played.framesMixedOnDevice += source.renders[r].frames;
    }
    for (std::size_t i = 0; i < kDeviceFrames; ++i, ++expected) {
      const auto number =
          static_cast<std::uint64_t>(buffer[2 * i] & 0x7FFF) | static_cast<std::uint64_t>(buffer[2 * i + 1]) << 15;
      played.inOrder = played.inOrder && number == expected;
    }
  }
  return played;
}

// With nothing shown the program's thread wakes four times a second and runs
// its passes together: mixed far ahead, the device still mixes nothing, and
// each pass mixes to the same place in the music (so reads the same levels)
// as when every pass woke on time, before, while and after the sound is
// mixed far ahead (going back, the passes mix nothing until the device has
// played what was mixed beyond the short lead).
TEST(MixAhead, PassesRunTogetherMixEachToItsOwnPlaceAsPassesWokenOnTime) {
  const struct {
    std::string name;
    std::uint64_t farFromUs, farToUs;
  } cases[] = {
      {"mixed far ahead throughout", 0, kRunUs + 1},
      {"for two seconds in the middle", 2'000'000, 4'000'000},
      {"from the first pass for a second", 0, 1'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PassesPlayed onTime = playPasses(10'000, c.farFromUs, c.farToUs);
    const PassesPlayed together = playPasses(250'000, c.farFromUs, c.farToUs);
    EXPECT_TRUE(onTime.inOrder);
    EXPECT_TRUE(together.inOrder);
    EXPECT_EQ(onTime.framesMixedOnDevice, 0u);
    EXPECT_EQ(together.framesMixedOnDevice, 0u);
    // The run ends with the last wake-up's passes: a quarter second short at most.
    ASSERT_LE(together.mixedByPass.size(), onTime.mixedByPass.size());
    ASSERT_GE(together.mixedByPass.size() + 25, onTime.mixedByPass.size());
    for (std::size_t pass = 0; pass < together.mixedByPass.size(); ++pass) {
      // The device's buffers fall on whole microseconds: a frame or two apart.
      ASSERT_NEAR(static_cast<double>(together.mixedByPass[pass]), static_cast<double>(onTime.mixedByPass[pass]), 3)
          << "pass " << pass;
    }
  }
}

// A source whose next render can be held until released, as a busy machine
// may hold up the program's thread in the middle of a mix.
class HeldSource final : public AudioSource {
 public:
  void renderAudio(std::int16_t* stereoFrames, std::size_t frameCount) override {
    for (std::size_t i = 0; i < frameCount; ++i) {
      stereoFrames[2 * i] = static_cast<std::int16_t>(next++);
      stereoFrames[2 * i + 1] = 0;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!holdNext_) return;
    holdNext_ = false;
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
  }
  void holdNextRender() {
    const std::lock_guard<std::mutex> lock(mutex_);
    holdNext_ = true;
  }
  void waitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  void release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  std::int16_t next = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holdNext_ = false;
  bool held_ = false;
};

// The device takes what is already mixed while the program's thread is held
// up in the middle of its next mix; it does not wait for that mix.
TEST(MixAhead, TheDeviceTakesWhatIsMixedWhileTheProgramIsHeldUpMixing) {
  // A small device buffer, so that the lead holds more than one of them.
  constexpr std::size_t kFrames = 256;
  constexpr std::uint64_t kPeriodUs = kFrames * 1'000'000 / kAudioRateHz + 1;
  HeldSource source;
  MixAhead ahead(source, kFrames);
  std::vector<std::int16_t> buffer(2 * kFrames);
  ahead.take(buffer.data(), kFrames, 0);
  ahead.mixDue(1);
  ahead.take(buffer.data(), kFrames, kPeriodUs);
  source.holdNextRender();
  auto program = std::async(std::launch::async, [&] { ahead.mixDue(kPeriodUs + 1); });
  source.waitUntilHeld();
  auto device = std::async(std::launch::async, [&] { ahead.take(buffer.data(), kFrames, 2 * kPeriodUs); });
  const bool tookWhileHeld = device.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  source.release();
  program.get();
  device.get();
  ASSERT_TRUE(tookWhileHeld);
  for (std::size_t i = 0; i < kFrames; ++i) {
    ASSERT_EQ(buffer[2 * i], static_cast<std::int16_t>(2 * kFrames + i)) << "frame " << i;
  }
}

}  // namespace
}  // namespace quill
