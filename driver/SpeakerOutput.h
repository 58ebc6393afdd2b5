// The PC-speaker output: how a speaker driver of the time sounded.
//
// The mix is made in mono at the set-up's mixing rate. Each mixed sample, after
// the master volume and the amplification, sets the width of the speaker's
// pulses; the timer gives only `levels` different widths, so the sample is
// reduced to that many levels. The speaker follows the mean of each pulse (the
// pulse carrier itself is far above what the cone passes and is left out), so
// the device stream is the pulse level held over its time, averaged over each
// device frame, then shaped by the cone: a fourth-order low-pass at its high
// corner and a second-order high-pass at its low corner. Out in mono, on both
// stereo channels. Not modelled: the cone's resonance and the carrier's whine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "driver/Biquad.h"
#include "driver/SpeakerSetup.h"

namespace quill::driver {

// Fills `count` mono samples at the mixing rate.
using MonoSource = std::function<void(std::int16_t* samples, std::size_t count)>;

class SpeakerOutput {
 public:
  SpeakerOutput(const SpeakerSetup& setup, int deviceRateHz);

  // Renders stereo device frames; the gain (master volume, 0..1) moves
  // linearly from gainFrom to gainTo over the buffer.
  void render(const MonoSource& source, float gainFrom, float gainTo, std::int16_t* stereoFrames,
              std::size_t frameCount);

  // A value of -1..1 reduced to the nearest of `levels` evenly spaced values,
  // measured from the level that silence gives, so silence stays 0.
  static double quantise(double x, int levels);

 private:
  double nextPulseLevel(const MonoSource& source, double gain);
  double shape(double x);

  SpeakerSetup setup_;
  double mixedPerDeviceFrame_;  // mixed samples per device frame, at most 1
  double heldLevel_ = 0.0;      // level of the mixed sample being played
  double heldUsed_ = 1.0;       // how much of it is played, 0..1
  std::vector<std::int16_t> mixed_;
  std::size_t mixedNext_;
  Biquad lowA_, lowB_, high_;
};

}  // namespace quill::driver
