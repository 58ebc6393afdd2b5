/*
 * Checks the WAV writer by reading back the bytes it leaves behind: the header's fields, the order
 * of the samples, the size limit, a path that cannot be written and a FIFO. The tests build a
 * writer, append interleaved stereo frames if they need any, and call finish() before they judge
 * the result. The expected sizes rest on a 44-byte header and 4 bytes a frame.
 */
#include "host/virtual/Wav.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quill {
namespace {

namespace fs = std::filesystem;

// Reads an unsigned number of up to 4 bytes, lowest byte first; the caller makes sure that the
// bytes are there. It starts at the highest byte and shifts: 44 AC 00 00 gives 0xAC44, or 44100.
std::uint32_t littleEndian(const std::string& bytes, std::size_t offset, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    // The cast comes first because char may be signed: a byte FF would otherwise widen to all ones
    // and spoil the bits above it.
    value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

class WavFile : public ::testing::Test {
 protected:
  // Removing a file that was never made is no error, so this also suits the test whose writer
  // cannot open its path.
  void TearDown() override { fs::remove(file_); }
  std::string contents() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The process number keeps test processes running side by side out of each other's file.
  fs::path file_ = fs::temp_directory_path() / ("quill-wav-" + std::to_string(getpid()) + ".wav");
};

TEST_F(WavFile, HeaderDescribesSixteenBitStereoPcmAndTheFramesFollowAsAppended) {
  WavWriter wav(file_, 44100);
  const std::vector<std::int16_t> first = {0, -1, 32767, -32768};
  const std::vector<std::int16_t> second = {0x1234, 0x00FF};
  // Counts are in frames, not samples: four values make two frames.
  wav.append(first.data(), 2);
  wav.append(second.data(), 1);
  wav.finish();
  const std::string bytes = contents();
  ASSERT_EQ(bytes.size(), 44u + 12u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file, so 44 header bytes count as 36.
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
  // Built from a list, since a string literal would end at its first zero byte. Low bytes come
  // first: 32767 is FF 7F, -32768 is 00 80.
  const std::string expectedData = {'\x00', '\x00', '\xFF', '\xFF', '\xFF', '\x7F',
                                    '\x00', '\x80', '\x34', '\x12', '\xFF', '\x00'};
  EXPECT_EQ(bytes.substr(44), expectedData);
}

TEST_F(WavFile, EmptyAudioIsAValidFile) {
  WavWriter wav(file_, 44100);
  wav.finish();
  const std::string bytes = contents();
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(littleEndian(bytes, 4, 4), 36u);
  EXPECT_EQ(littleEndian(bytes, 40, 4), 0u);
}

// The size limit, made small: the file stops at the last whole frame within it.
TEST_F(WavFile, StopsAtTheLastWholeFrameWithinTheLimit) {
  struct Case {
    std::uint64_t limit;
    std::size_t appended;  // frames, in appends of 4
    std::uint64_t kept;
    // Set once a frame has been turned away; a file filled exactly to its limit is not full yet.
    bool full;
  };
  const Case cases[] = {
      {44 + 4 * 10, 8, 8, false},       // room to spare
      {44 + 4 * 10, 10, 10, false},     // exactly filled
      {44 + 4 * 10, 11, 10, true},      // one frame over
      {44 + 4 * 10 + 3, 20, 10, true},  // a part frame of room is no room
      {44, 4, 0, true},                 // the header alone
      {10, 4, 0, true},                 // not even that: no audio, still a header
  };
  std::vector<std::int16_t> audio(2 * 20);
  // Sample i holds i + 1, so the last sample of the first n frames is 2n, which tells below where
  // the file was cut.
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::int16_t>(i + 1);
  for (const Case& c : cases) {
    const std::string what = "limit " + std::to_string(c.limit) + ", " + std::to_string(c.appended) + " frames";
    // Each case writes to the same path, so a shorter file must leave nothing of a longer one
    // before it.
    WavWriter wav(file_, 44100, c.limit);
    for (std::size_t at = 0; at < c.appended; at += 4) {
      // The last append may be short: 11 frames go as 4, 4 and 3, and with room for 10 the limit
      // falls inside the last one.
      wav.append(audio.data() + 2 * at, std::min<std::size_t>(4, c.appended - at));
    }
    EXPECT_EQ(wav.frames(), c.kept) << what;
    EXPECT_EQ(wav.full(), c.full) << what;
    wav.finish();
    const std::string bytes = contents();
    ASSERT_EQ(bytes.size(), 44 + 4 * c.kept) << what;
    EXPECT_EQ(littleEndian(bytes, 4, 4), 36 + 4 * c.kept) << what;
    EXPECT_EQ(littleEndian(bytes, 40, 4), 4 * c.kept) << what;
    if (c.kept > 0) {
      // With 10 frames kept, the sample at byte 82 must be 20.
      EXPECT_EQ(littleEndian(bytes, 44 + 4 * c.kept - 2, 2), 2 * c.kept) << what << ": the last frame kept";
    }
  }
}

TEST_F(WavFile, AFileThatCannotBeWrittenIsReportedAtTheEnd) {
  WavWriter wav(file_ / "no-such-folder" / "out.wav", 44100);
  const std::int16_t frame[2] = {1, 2};
  // Neither the constructor nor append() throws for the missing folder; the error waits for
  // finish().
  wav.append(frame, 1);
  EXPECT_THROW(wav.finish(), std::runtime_error);
}

// A FIFO is streamed to: sizes unknown in the header, no limit, no rewrite at the end.
#ifndef _WIN32
TEST_F(WavFile, AFifoIsStreamedToWithoutALimit) {
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  std::string streamed;
  // Opening a FIFO to write normally blocks until a reader opens it too, so the reader needs a
  // thread of its own.
  std::thread reader([&] {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    streamed = text.str();
  });
  {
    // A limit with room for one frame; on a regular file the second and third would be dropped.
    WavWriter wav(file_, 44100, /*maxFileBytes=*/44 + 4);
    const std::int16_t frames[6] = {1, 2, 3, 4, 5, 6};
    wav.append(frames, 3);
    EXPECT_TRUE(wav.streamed());
    EXPECT_FALSE(wav.full());
    EXPECT_NO_THROW(wav.finish());
  }
  // The reader stops at end of file, which needs the writing end closed. The writer's scope
  // therefore ends before the join, which could otherwise wait for ever.
  reader.join();
  ASSERT_EQ(streamed.size(), 44u + 12u);
  EXPECT_EQ(littleEndian(streamed, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(streamed.substr(36, 4), "data");
  // Keeps the usual distance of 36 between the RIFF size and the data size.
  EXPECT_EQ(littleEndian(streamed, 40, 4), 0xFFFFFFFFu - 36);
  EXPECT_EQ(littleEndian(streamed, 44 + 8, 2), 5u);
}
#endif

}  // namespace
}  // namespace quill
