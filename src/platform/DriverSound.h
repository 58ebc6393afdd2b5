// What a loaded sound driver gives the PC to play: its output at the device's rate, mixed
// under the speaker. The driver needs this of the PC and nothing of the host's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/AudioRate.h"

namespace quill {

class DriverSound {
 public:
  // Fills frameCount interleaved stereo frames at kAudioRateHz.
  virtual void renderSound(std::int16_t* stereoFrames, std::size_t frameCount) = 0;

 protected:
  ~DriverSound() = default;
};

}  // namespace quill
