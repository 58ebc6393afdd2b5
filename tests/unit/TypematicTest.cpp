/*
 * Checks the keyboard's auto-repeat schedule against plain microsecond numbers, with no real clock
 * or waiting. A press starts a schedule whose first repeat is due 500 ms later, and repeats then
 * follow at 109 per 10 s. The helper plays the host: it reads the due time, then reports the
 * delivery, which moves the schedule on. Only the last key pressed can repeat.
 */
#include "host/present/Typematic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quill {
namespace {

constexpr PcKey kKeyA{0x1E};
constexpr PcKey kKeyB{0x30};
constexpr PcKey kGreyUp{0x48, true};
constexpr PcKey kPause{0x45, true};

// Delivers every repeat due by untilUs, as a host would, and returns their times.
std::vector<std::uint64_t> repeatsUntil(Typematic& typematic, std::uint64_t untilUs) {
  std::vector<std::uint64_t> times;
  // The limit is inclusive, so a repeat due exactly at untilUs counts; with no key repeating the
  // result is empty.
  while (typematic.nextRepeatUs() && *typematic.nextRepeatUs() <= untilUs) {
    times.push_back(*typematic.nextRepeatUs());
    // Without this call the due time would stay put and the loop would not end.
    typematic.repeatDelivered();
  }
  return times;
}

TEST(Typematic, TwoSecondHold) {
  const std::uint64_t pressUs = 3'000'000;
  Typematic typematic;
  EXPECT_FALSE(typematic.nextRepeatUs().has_value());
  typematic.press(kGreyUp, pressUs);
  EXPECT_EQ(typematic.repeatingKey(), kGreyUp);

  std::vector<std::uint64_t> times = repeatsUntil(typematic, pressUs + 2'000'000);
  // 500 ms, then 16 periods of 91.74 ms fit before 2 s (the 17th would be at 2.0679 s).
  ASSERT_EQ(times.size(), 17u);
  EXPECT_EQ(times.front(), pressUs + 500'000);
  // Sixteen periods are 1,467,889.9 us, rounded to the nearest microsecond; cutting off the
  // fraction would give 1,467,889.
  EXPECT_EQ(times.back(), pressUs + 500'000 + 1'467'890);
  for (std::size_t i = 1; i < times.size(); ++i) {
    std::uint64_t gapUs = times[i] - times[i - 1];
    EXPECT_TRUE(gapUs == 91'743 || gapUs == 91'744) << "gap " << i << ": " << gapUs;
  }
  EXPECT_EQ(typematic.nextRepeatUs(), pressUs + 500'000 + 1'559'633);
  EXPECT_EQ(typematic.repeatingKey(), kGreyUp);
}

TEST(Typematic, LongHoldDoesNotDrift) {
  Typematic typematic;
  typematic.press(kKeyA, 0);
  // 109 periods are exactly 10 s.
  std::vector<std::uint64_t> times = repeatsUntil(typematic, 500'000 + 10'000'000);
  ASSERT_EQ(times.size(), 110u);
  // Adding up rounded gaps of 91,743 us would end 13 us early, so each time has to be derived from
  // the start of the repeat.
  EXPECT_EQ(times.back(), 10'500'000u);
}

TEST(Typematic, ReleaseStopsTheRepeat) {
  Typematic typematic;
  typematic.press(kKeyA, 1000);
  repeatsUntil(typematic, 800'000);
  typematic.release(kKeyA);
  EXPECT_FALSE(typematic.nextRepeatUs().has_value());
}

TEST(Typematic, ReleaseBeforeTheDelayGivesNoRepeat) {
  Typematic typematic;
  typematic.press(kKeyA, 0);
  typematic.release(kKeyA);
  EXPECT_TRUE(repeatsUntil(typematic, 5'000'000).empty());
}

TEST(Typematic, ANewerKeyTakesTheRepeatOver) {
  Typematic typematic;
  typematic.press(kKeyA, 0);
  ASSERT_EQ(repeatsUntil(typematic, 600'000).size(), 2u);

  // A's third repeat was due at 683,486 us; B's press drops it and starts a full 500 ms delay.
  typematic.press(kKeyB, 650'000);
  EXPECT_EQ(typematic.repeatingKey(), kKeyB);
  EXPECT_EQ(typematic.nextRepeatUs(), 1'150'000u);

  // A is still held; letting it go leaves B repeating on its own schedule.
  typematic.release(kKeyA);
  EXPECT_EQ(typematic.repeatingKey(), kKeyB);
  EXPECT_EQ(typematic.nextRepeatUs(), 1'150'000u);

  typematic.release(kKeyB);
  EXPECT_FALSE(typematic.nextRepeatUs().has_value());
}

TEST(Typematic, TheEarlierKeyDoesNotResumeAfterTheNewerIsReleased) {
  Typematic typematic;
  typematic.press(kKeyA, 0);
  typematic.press(kKeyB, 100'000);
  // A is still down here, yet its schedule was discarded when B was pressed.
  typematic.release(kKeyB);
  EXPECT_FALSE(typematic.nextRepeatUs().has_value());
}

TEST(Typematic, PauseNeverRepeatsAndEndsTheRepeat) {
  Typematic typematic;
  typematic.press(kKeyA, 0);
  typematic.press(kPause, 100'000);
  EXPECT_FALSE(typematic.nextRepeatUs().has_value());
  // Neither release may bring back A's repeat, which Pause ended before its first one was due.
  typematic.release(kPause);
  typematic.release(kKeyA);
  EXPECT_FALSE(typematic.nextRepeatUs().has_value());
}

}  // namespace
}  // namespace quill
