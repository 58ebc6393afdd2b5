// The SDL host's sound output when no audio device can be opened: the sound
// is still pulled as time passes (so a driver's channel levels keep moving),
// and dropped.
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace quill
