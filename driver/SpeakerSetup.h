// The five set-up words: how the PC-speaker output is to play.
//
//   word 0  amplification in quarters: the mix is multiplied by word0 / 4
//           before it drives the speaker (4 = as mixed), 1..16
//   word 1  timer divisor of the sample interrupt: the speaker's pulse rate
//           is 1193182 Hz / word1, and a pulse width can take only word1
//           different values
//   word 2  pulses per mixed sample: each mixed sample drives word2 pulses in
//           a row, so the mixing rate is the pulse rate / word2, 1..8
//   word 3  the speaker cone's high-frequency corner, kHz, 1..20
//   word 4  the speaker cone's low-frequency corner, Hz, 0 (none)..2000
//
// Words 1 and 2 together must give a mixing rate of 4000..44100 Hz, and the
// low corner must lie below the high one. Words that break any of these are
// no speaker set-up, and the driver plays on the sound card.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quill::driver {

inline constexpr double kTimerInputHz = 1193182.0;

struct SpeakerSetup {
  int amplificationQuarters = 4;
  int timerDivisor = 75;
  int pulsesPerSample = 1;
  int coneHighCornerKhz = 7;
  int coneLowCornerHz = 220;

  double pulseRateHz() const { return kTimerInputHz / timerDivisor; }
  double mixingRateHz() const { return pulseRateHz() / pulsesPerSample; }
  // The number of pulse widths the timer can give: the speaker's levels.
  int levels() const { return timerDivisor; }
};

// The set-up the words describe, or none when they describe no speaker set-up
// (the image's initial words, all zero, are of that kind).
std::optional<SpeakerSetup> decodeSpeakerSetup(const std::array<std::uint16_t, 5>& words);

}  // namespace quill::driver
