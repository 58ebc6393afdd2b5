// Decoding the five set-up words into the speaker output's settings.
#include "driver/SpeakerSetup.h"

namespace quill::driver {
namespace {

constexpr double kMinMixingRateHz = 4000.0;
constexpr double kMaxMixingRateHz = 44100.0;

bool within(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

std::optional<SpeakerSetup> decodeSpeakerSetup(const std::array<std::uint16_t, 5>& words) {
  SpeakerSetup setup;
  setup.amplificationQuarters = words[0];
  setup.timerDivisor = words[1];
  setup.pulsesPerSample = words[2];
  setup.coneHighCornerKhz = words[3];
  setup.coneLowCornerHz = words[4];
  // Every range is tested before the mixing rate is worked out, so neither division in
  // mixingRateHz() can meet a zero. The divisor must be at least 2 because the output's quantise()
  // divides by levels - 1.
  if (!within(setup.amplificationQuarters, 1, 16) || setup.timerDivisor < 2 || !within(setup.pulsesPerSample, 1, 8) ||
      !within(setup.coneHighCornerKhz, 1, 20) || !within(setup.coneLowCornerHz, 0, 2000) ||
      setup.coneLowCornerHz >= 1000 * setup.coneHighCornerKhz) {
    return std::nullopt;
  }
  const double mixingRateHz = setup.mixingRateHz();
  // Both limits are themselves accepted. With one pulse per sample, divisor 28 gives about 42614
  // Hz and passes, while 27 gives about 44192 Hz and is refused.
  if (mixingRateHz < kMinMixingRateHz || mixingRateHz > kMaxMixingRateHz) return std::nullopt;
  return setup;
}

}  // namespace quill::driver
