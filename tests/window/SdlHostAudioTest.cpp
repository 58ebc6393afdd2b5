// The SDL host when its sound device goes while the program runs: SDL's
// removal event closes the device, and the sound is pulled on from the
// program's waits, so the music's levels keep moving. SDL's dummy video and
// audio drivers stand in for a desktop and a sound card.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "host/VgaState.h"
#include "host/sdl/SdlHost.h"
#include "support/CountingAudioSource.h"
#include "support/NoInput.h"

namespace quill {
namespace {

// The open output device's id (SDL numbers them from 1), or 0.
SDL_AudioDeviceID playingDevice() {
  for (SDL_AudioDeviceID id = 1; id < 16; ++id) {
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) return id;
  }
  return 0;
}

TEST(SdlHostAudio, ADeviceRemovedMidRunIsClosedAndTheSoundGoesOnFromTheWaits) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlHost host(std::filesystem::temp_directory_path());
  NoInput input;
  VgaState screen;
  CountingSource source;
  host.attach(input, screen, source);
  const SDL_AudioDeviceID device = playingDevice();
  ASSERT_NE(device, 0u) << "SDL's dummy audio driver did not open";

  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = device;
  removed.adevice.iscapture = 0;
  ASSERT_EQ(SDL_PushEvent(&removed), 1);
  // The host takes the event in one of its waits: at the first on time, in a later one when its
  // clock runs behind (a slow machine, a sanitizer); a second of waits is more than enough.
  for (int wait = 0; wait < 100 && SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED; ++wait) {
    host.waitUntil(host.nowUs() + 10'000);
  }
  EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_STOPPED) << "the device was not closed";

  const std::size_t before = source.frames;
  const std::uint64_t fromUs = host.nowUs();
  host.waitUntil(fromUs + 300'000);
  // The sound is pulled in step with the host's clock, in 512-frame buffers:
  // as many frames as the time that passed (300 ms or more on a busy machine).
  const std::uint64_t passedUs = host.nowUs() - fromUs;
  const auto inStep = static_cast<std::size_t>(passedUs * 44100 / 1'000'000);
  EXPECT_GE(source.frames - before, inStep - 2 * 512u) << "the sound stopped with the device";
  EXPECT_LE(source.frames - before, inStep + 512u) << passedUs << " us passed";
  host.detach();
}

}  // namespace
}  // namespace quill
