/*
 * Mixes a square wave into the host's stereo buffer while an atomic count of frames, set by the
 * triggering thread, lasts.
 */
#include "platform/Speaker.h"

#include <algorithm>

#include "host/Host.h"

namespace quill {

// Replaces the count rather than adding to it, so a second beep restarts the full length instead
// of queueing.
void Speaker::beep() { remainingFrames_.store(static_cast<std::int64_t>(kBellDurationMs) * kAudioRateHz / 1000); }

void Speaker::mixInto(std::int16_t* stereoFrames, std::size_t frameCount) {
  std::int64_t remaining = remainingFrames_.load();
  if (remaining <= 0) return;
  const double step = kBellFrequencyHz / kAudioRateHz;
  const auto frames =
      static_cast<std::size_t>(std::min<std::int64_t>(remaining, static_cast<std::int64_t>(frameCount)));
  for (std::size_t i = 0; i < frames; ++i) {
    const int value = phase_ < 0.5 ? kAmplitude : -kAmplitude;
    for (int channel = 0; channel < 2; ++channel) {
      std::int16_t& sample = stereoFrames[2 * i + static_cast<std::size_t>(channel)];
      // The sum is formed in int, so 30000 + 6000 clamps to 32767 instead of wrapping.
      sample = static_cast<std::int16_t>(std::clamp(sample + value, -32768, 32767));
    }
    phase_ += step;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
  // A beep started meanwhile replaces the count; only subtract what was played.
  remainingFrames_.compare_exchange_strong(remaining, remaining - static_cast<std::int64_t>(frames));
}

}  // namespace quill
