// The level of one channel from its volume and its sample's data around the
// play position; a looped sample's window wraps round the loop.
#include "driver/ChannelLevel.h"

#include <algorithm>
#include <cstdlib>

#include "driver/ParameterBlock.h"

namespace quill::driver {
namespace {

constexpr int kMaxChannelVolume = 64;

int magnitudeAt(const SampleData& sample, int frame) {
  if (sample.sixteenBit) return std::abs(static_cast<const std::int16_t*>(sample.frames)[frame]);
  return std::abs(static_cast<const std::int8_t*>(sample.frames)[frame]) << 8;
}

bool loopUsable(const SampleData& sample) {
  return sample.looped && sample.loopStartFrames >= 0 && sample.loopEndFrames > sample.loopStartFrames &&
         sample.loopEndFrames <= sample.lengthFrames;
}

// Largest magnitude in the window, 0..32768.
int peakMagnitude(const SampleData& sample, std::int64_t position, int windowFrames) {
  const bool looped = loopUsable(sample);
  const int end = looped ? sample.loopEndFrames : sample.lengthFrames;
  if (position < 0 || position >= end) return 0;
  int frame = static_cast<int>(position);
  int peak = 0;
  for (int counted = 0; counted < windowFrames; ++counted) {
    peak = std::max(peak, magnitudeAt(sample, frame));
    if (++frame == end) {
      if (!looped) break;
      frame = sample.loopStartFrames;
    }
  }
  return peak;
}

}  // namespace

int channelLevel(int volume, const SampleData& sample, std::int64_t positionFrames, int windowFrames) {
  volume = std::clamp(volume, 0, kMaxChannelVolume);
  if (volume == 0 || sample.frames == nullptr || sample.lengthFrames <= 0) return 0;
  const int peak = peakMagnitude(sample, positionFrames, windowFrames);
  const int level = (volume * peak + 16384) / 32768;  // rounded
  return std::clamp(level, 0, kFullLevel);
}

}  // namespace quill::driver
