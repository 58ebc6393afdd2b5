// The PC speaker as the BIOS uses it: the bell, a square wave from timer
// channel 2 (divisor 0528h, about 904 Hz) for about a third of a second.
// Rendered into the host's audio stream; safe to trigger from the program's
// thread while the host's audio thread renders.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quill {

class Speaker {
 public:
  static constexpr double kBellFrequencyHz = 1193182.0 / 0x0528;
  static constexpr int kBellDurationMs = 333;
  static constexpr std::int16_t kAmplitude = 6000;

  void beep();
  // Adds the speaker's sound to stereo frames at the host's audio rate.
  void mixInto(std::int16_t* stereoFrames, std::size_t frameCount);

 private:
  std::atomic<std::int64_t> remainingFrames_{0};
  double phase_ = 0.0;  // audio thread only
};

}  // namespace quill
