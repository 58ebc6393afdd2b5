#include "host/Wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quill {
namespace {

std::uint32_t littleEndian(const std::string& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

TEST(Wav, HeaderDescribesSixteenBitStereoPcm) {
  const std::vector<std::int16_t> samples = {0, -1, 32767, -32768, 0x1234, 0x00FF};
  const std::string bytes = wavFileBytes(samples, 44100);
  ASSERT_EQ(bytes.size(), 44u + 12u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(littleEndian(bytes, 4, 4), 36u + 12u);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(littleEndian(bytes, 16, 4), 16u);      // fmt chunk size
  EXPECT_EQ(littleEndian(bytes, 20, 2), 1u);       // PCM
  EXPECT_EQ(littleEndian(bytes, 22, 2), 2u);       // channels
  EXPECT_EQ(littleEndian(bytes, 24, 4), 44100u);   // frames per second
  EXPECT_EQ(littleEndian(bytes, 28, 4), 176400u);  // bytes per second
  EXPECT_EQ(littleEndian(bytes, 32, 2), 4u);       // bytes per frame
  EXPECT_EQ(littleEndian(bytes, 34, 2), 16u);      // bits per sample
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(littleEndian(bytes, 40, 4), 12u);
  const std::string expectedData = {'\x00', '\x00', '\xFF', '\xFF', '\xFF', '\x7F',
                                    '\x00', '\x80', '\x34', '\x12', '\xFF', '\x00'};
  EXPECT_EQ(bytes.substr(44), expectedData);
}

TEST(Wav, EmptyAudioIsAValidFile) {
  const std::string bytes = wavFileBytes({}, 44100);
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(littleEndian(bytes, 4, 4), 36u);
  EXPECT_EQ(littleEndian(bytes, 40, 4), 0u);
}

TEST(Wav, RefusesAnOddSampleCount) {
  EXPECT_THROW(wavFileBytes({1, 2, 3}, 44100), std::invalid_argument);
}

}  // namespace
}  // namespace quill
