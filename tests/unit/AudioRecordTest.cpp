#include "host/records/AudioRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quill {
namespace {

constexpr std::uint64_t kBufferUs = 10'000;

struct RequestCase {
  const char* what;
  std::vector<std::uint64_t> requestsUs;
  std::uint64_t underruns;
};

// The device asks as a buffer has played and holds two at most; a device
// whose own clock runs slow is no gap.
TEST(UnderrunCounter, CountsRequestsThatComeAfterTheSoundHasPlayed) {
  const RequestCase cases[] = {
      {"on the device's schedule", {0, 10'000, 20'000, 30'000, 40'000}, 0},
      {"two buffers held, the next late by less than one", {0, 0, 10'000, 25'000}, 0},
      {"after everything handed over has played", {0, 10'000, 30'001, 40'001}, 1},
      {"early requests hold no more than two buffers", {0, 1'000, 2'000, 3'000, 23'001}, 1},
      {"a stall, then the schedule again", {0, 10'000, 20'000, 60'000, 70'000, 80'000}, 1},
      {"two stalls", {0, 10'000, 40'000, 50'000, 90'000}, 2},
      {"a device asking 5 % late each time", {0, 10'500, 21'000, 31'500, 42'000, 52'500, 63'000, 73'500}, 0},
  };
  for (const RequestCase& c : cases) {
    UnderrunCounter counter(kBufferUs);
    for (const std::uint64_t timeUs : c.requestsUs) counter.request(timeUs);
    EXPECT_EQ(counter.underruns(), c.underruns) << c.what;
    EXPECT_EQ(counter.requests(), c.requestsUs.size()) << c.what;
  }
}

}  // namespace
}  // namespace quill
