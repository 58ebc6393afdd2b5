// The SDL host's sound output when no audio device can be opened: the sound
// is still pulled as time passes (so a driver's channel levels keep moving),
// and dropped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/sdl/SdlAudio.h"
#include "support/CountingAudioSource.h"

namespace quill {
namespace {

TEST(SdlAudio, WithoutADeviceTheSoundIsPulledInStepWithTime) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  CountingSource source;
  SdlAudioOutput output(source);
  ASSERT_FALSE(output.playing());
  output.keepTime(500'000);
  EXPECT_LE(source.frames, 22050u);
  EXPECT_GT(source.frames, 22050u - SdlAudioOutput::kPullFrames);
  output.keepTime(1'000'000);
  EXPECT_GT(source.frames, 44100u - SdlAudioOutput::kPullFrames);
  // After a long stall it catches up by at most a second, not all at once.
  const std::size_t before = source.frames;
  output.keepTime(60'000'000);
  EXPECT_LE(source.frames - before, 44100u + SdlAudioOutput::kPullFrames);
}

// A device lost while playing (SDL reports it removed): closed, and the
// sound pulled on from then, in step with time; another device's removal is
// not this one's.
TEST(SdlAudio, ADeviceRemovedMidRunIsClosedAndTheSoundPulledOnWithoutIt) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  CountingSource source;
  SdlAudioOutput output(source);
  ASSERT_TRUE(output.playing()) << "SDL's dummy audio driver did not open";
  output.deviceRemoved(output.device() + 1, 10'000'000);
  EXPECT_TRUE(output.playing());
  output.deviceRemoved(output.device(), 10'000'000);
  ASSERT_FALSE(output.playing());
  const std::size_t before = source.frames;  // what the device's thread pulled
  output.keepTime(10'500'000);
  EXPECT_LE(source.frames - before, 22050u);
  EXPECT_GT(source.frames - before, 22050u - SdlAudioOutput::kPullFrames);
}

// A source of one level, the same in every sample.
class LevelSource final : public AudioSource {
 public:
  void renderAudio(std::int16_t* stereo, std::size_t frameCount) override {
    std::fill(stereo, stereo + 2 * frameCount, std::int16_t{1000});
  }
};

// The sample values other than silence that SDL's disk driver wrote for a run
// at this output level, once it has written at least `wanted` samples.
std::set<int> levelsWrittenAt(int volumePercent, std::size_t wanted) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("quill-volume-" + std::to_string(::getpid()) + "-" + std::to_string(volumePercent));
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::set<int> levels;
  {
    LevelSource source;
    const auto start = std::chrono::steady_clock::now();
    SdlAudioOutput output(source, start, volumePercent);
    EXPECT_TRUE(output.playing()) << "SDL's disk audio driver did not open";
    const auto deadline = start + std::chrono::seconds(20);
    for (std::size_t found = 0; found < wanted && std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      output.keepTime(static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()));
      std::error_code error;
      found = static_cast<std::size_t>(std::filesystem::file_size(file, error) / sizeof(std::int16_t));
    }
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    if (sample != 0) levels.insert(sample);
  }
  std::filesystem::remove(file);
  ::unsetenv("SDL_DISKAUDIOFILE");
  return levels;
}

// The output level (quill --volume) scales what the device gets; the sound
// mixed is the same.
TEST(SdlAudio, TheOutputLevelScalesTheSamplesTheDeviceTakes) {
  EXPECT_EQ(levelsWrittenAt(100, 8192), std::set<int>{1000});
  EXPECT_EQ(levelsWrittenAt(40, 8192), std::set<int>{400});
  EXPECT_EQ(levelsWrittenAt(0, 8192), std::set<int>{});
}

}  // namespace
}  // namespace quill
