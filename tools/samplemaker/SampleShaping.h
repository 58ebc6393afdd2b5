// What the sample maker does to a SoundFont's rendering to make a module sample of it:
// resampled to the rate of the module note it is played at, cut to its length, looped on a
// whole number of the struck pitch's periods with a blended seam (or faded out when it plays
// once), and normalised to its peak in 8 bits.
#pragma once

#include <cstddef>
#include <vector>

#include "modcompose/SampleFile.h"
#include "samplemaker/SampleRecipe.h"

namespace quill::tools {

// A windowed-sinc resampler, low-passed below the new rate's Nyquist frequency.
std::vector<float> resample(const std::vector<float>& input, double fromHz, double toHz);

struct LoopPlace {
  std::size_t start = 0;
  std::size_t length = 0;  // even, and as close as can be to a whole number of periods
};

// The loop ending at `end` (even) about loopSamples long, on the pitch's period in samples.
LoopPlace placeLoop(std::size_t end, double loopSamples, double periodSamples);

// Blends the last `crossfade` samples before loop.start + loop.length into the ones before
// loop.start, so that the jump back is seamless.
void blendLoopSeam(std::vector<float>& sound, const LoopPlace& loop, std::size_t crossfade);

// The module sample of a rendering at renderRateHz (mono).
SampleFile shapeSample(const SampleRecipe& recipe, const std::vector<float>& rendered, double renderRateHz);

// The frequency of a MIDI key in equal temperament (A4 = key 69 = 440 Hz).
double frequencyOfKey(int key);

}  // namespace quill::tools
