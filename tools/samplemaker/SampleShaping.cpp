/*
 * Turns a floating-point rendering into the signed bytes of a module sample. shapeSample drives
 * the steps in a fixed order: resample, cut, loop or trim, check the size, drive, then scale to
 * bytes. Lengths after resampling are counted in samples at the note's playback rate, so each time
 * in milliseconds is converted with that rate. Lengths and loops are kept even because a module
 * counts them in two-byte words. Faults are thrown as std::invalid_argument.
 */
#include "samplemaker/SampleShaping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "modcompose/ModModule.h"

namespace quill::tools {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSincHalfWidth = 24;     // taps each side, in input samples at the cutoff
constexpr double kCutoffShare = 0.45;  // of the new rate
constexpr int kLoopSearchSpan = 24;    // period counts tried either side of the asked length

// The window is 1 at the centre and falls to 0 at both ends, so the cut-off sinc ends without a
// step.
double blackman(double x) {  // x in -1..1
  return 0.42 + 0.5 * std::cos(kPi * x) + 0.08 * std::cos(2 * kPi * x);
}

std::size_t evenDown(std::size_t n) { return n & ~static_cast<std::size_t>(1); }

std::vector<std::int8_t> toBytes(const std::vector<float>& sound, double peak) {
  float loudest = 0.0f;
  for (const float value : sound) {
    loudest = std::max(loudest, std::fabs(value));
  }
  if (loudest <= 0.0f) {
    throw std::invalid_argument("the rendering is silent");
  }
  // Maps the loudest value to 127 * peak: with loudest 0.8 and peak 0.5 the scale is 79.375, and
  // 0.8 becomes 63.5, rounded to 64.
  const double scale = 127.0 * peak / loudest;
  std::vector<std::int8_t> bytes;
  bytes.reserve(sound.size());
  for (const float value : sound) {
    const long level = std::lround(value * scale);
    bytes.push_back(static_cast<std::int8_t>(std::clamp(level, -127L, 127L)));
  }
  return bytes;
}

// A sample that plays once ends where its sound has died away, with a short fade.
void trimOneShot(std::vector<float>& sound, std::size_t fade) {
  // The threshold is relative to this sound's own peak, so a softly struck sample is not cut
  // sooner than a loud one.
  float loudest = 0.0f;
  for (const float value : sound) {
    loudest = std::max(loudest, std::fabs(value));
  }
  const float quiet = loudest / 256.0f;  // below an 8-bit step
  std::size_t end = sound.size();
  while (end > 2 && std::fabs(sound[end - 1]) < quiet) {
    --end;
  }
  // Rounds up to even, so the last audible sample is kept: an end of 5 gives 6, and 6 stays 6.
  sound.resize(std::max<std::size_t>(2, evenDown(end + 1)));
  fade = std::min(fade, sound.size());
  for (std::size_t i = 0; i < fade; ++i) {
    // Counts back from the end: with a fade of 4 the last four samples are multiplied by 0.75,
    // 0.5, 0.25 and 0.
    sound[sound.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  }
}

// tanh soft clipping of the sound scaled to its peak: the quiet parts come up, the peak stays.
void driveSound(std::vector<float>& sound, double drive) {
  float loudest = 0.0f;
  for (const float value : sound) {
    loudest = std::max(loudest, std::fabs(value));
  }
  // Either case would divide by zero below.
  if (drive <= 0.0 || loudest <= 0.0f) {
    return;
  }
  for (float& value : sound) {
    // The peak comes out as 1. With drive 2, a value at half the peak becomes tanh(1) / tanh(2),
    // about 0.79.
    value = static_cast<float>(std::tanh(drive * value / loudest) / std::tanh(drive));
  }
}

}  // namespace

double frequencyOfKey(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

std::vector<float> resample(const std::vector<float>& input, double fromHz, double toHz) {
  const double step = fromHz / toHz;                                     // input samples per output sample
  // Going from 44100 to 22050 Hz, step is 2 and cutoff 0.45, so the filter reaches 24 / 0.45,
  // about 53 input samples, to each side. When the rate goes up, the input's own rate sets the
  // limit.
  const double cutoff = std::min(1.0, 1.0 / step) * kCutoffShare * 2.0;  // of the input's Nyquist
  const double halfWidth = kSincHalfWidth / cutoff;
  const auto outputs = static_cast<std::size_t>(std::floor(static_cast<double>(input.size()) / step));
  std::vector<float> output(outputs);
  for (std::size_t n = 0; n < outputs; ++n) {
    const double centre = static_cast<double>(n) * step;
    // Taps outside the input are skipped, which treats the sound there as silence.
    const long first = std::max(0L, static_cast<long>(std::ceil(centre - halfWidth)));
    const long last = std::min(static_cast<long>(input.size()) - 1, static_cast<long>(std::floor(centre + halfWidth)));
    double sum = 0.0;
    for (long k = first; k <= last; ++k) {
      const double distance = centre - static_cast<double>(k);
      const double x = kPi * cutoff * distance;
      const double sinc = distance == 0.0 ? 1.0 : std::sin(x) / x;
      sum += input[static_cast<std::size_t>(k)] * cutoff * sinc * blackman(distance / halfWidth);
    }
    output[n] = static_cast<float>(sum);
  }
  return output;
}

// Tries period counts around the asked length and keeps the one that rounding to an even length
// disturbs least. With a period of 50.3 and 503 samples asked, 10 periods become 504, off by 1,
// but 20 make 1006 exactly and win if the sample is longer than that. The loop can thus be well
// off the asked length.
LoopPlace placeLoop(std::size_t end, double loopSamples, double periodSamples) {
  const long middle = std::max(1L, std::lround(loopSamples / periodSamples));
  LoopPlace best;
  double bestError = 1e9;
  for (long periods = std::max(1L, middle - kLoopSearchSpan); periods <= middle + kLoopSearchSpan; ++periods) {
    const double exact = static_cast<double>(periods) * periodSamples;
    const auto length = static_cast<std::size_t>(2 * std::lround(exact / 2.0));
    const double error = std::fabs(static_cast<double>(length) - exact);
    // The small margin lets the shorter loop win when errors are equal but for rounding noise.
    if (length >= 2 && length < end && error < bestError - 1e-9) {
      bestError = error;
      best.length = length;
    }
  }
  if (best.length == 0) {
    throw std::invalid_argument("no loop fits the sample");
  }
  best.start = end - best.length;
  return best;
}

void blendLoopSeam(std::vector<float>& sound, const LoopPlace& loop, std::size_t crossfade) {
  const std::size_t end = loop.start + loop.length;
  // placeLoop may pick a longer loop than asked, leaving less sound before it than the crossfade
  // wants. The limits also keep the samples read before the loop apart from those written inside
  // it.
  crossfade = std::min({crossfade, loop.start, loop.length});
  for (std::size_t i = 0; i < crossfade; ++i) {
    // t reaches 1 on the last sample, which becomes the one just before loop.start, so the jump
    // back continues the original wave.
    const float t = (static_cast<float>(i) + 1.0f) / static_cast<float>(crossfade);
    float& tail = sound[end - crossfade + i];
    tail = (1.0f - t) * tail + t * sound[loop.start - crossfade + i];
  }
}

SampleFile shapeSample(const SampleRecipe& recipe, const std::vector<float>& rendered, double renderRateHz) {
  const double rate = playbackRateHzOfNote(recipe.noteIndex);
  std::vector<float> sound = resample(rendered, renderRateHz, rate);
  // For example, 500 ms at 8287 Hz is 4143 whole samples, cut to 4142.
  const std::size_t wanted = evenDown(static_cast<std::size_t>(recipe.lengthMs * rate / 1000.0));
  if (sound.size() < wanted) {
    throw std::invalid_argument("the rendering is shorter than length_ms");
  }
  sound.resize(wanted);
  SampleFile sample;
  sample.rateHz = static_cast<int>(std::lround(rate));
  if (recipe.loopMs > 0.0) {
    // The loop ends where the sample ends, so a looped sample is not trimmed or faded. The period
    // is that of the first key: at 22000 Hz, key 57 (220 Hz) repeats every 100 samples.
    const LoopPlace loop =
        placeLoop(sound.size(), recipe.loopMs * rate / 1000.0, rate / frequencyOfKey(recipe.keys[0]));
    blendLoopSeam(sound, loop, static_cast<std::size_t>(recipe.crossfadeMs * rate / 1000.0));
    sample.loopStart = loop.start;
    sample.loopLength = loop.length;
  } else {
    trimOneShot(sound, static_cast<std::size_t>(recipe.fadeMs * rate / 1000.0));
  }
  // Checked after trimming, so a long one-shot that dies away early can still fit. Each sample
  // takes one byte.
  if (sound.size() > kModMaxSampleBytes) {
    throw std::invalid_argument("the sample takes " + std::to_string(sound.size()) +
                                " bytes, more than a module sample holds");
  }
  driveSound(sound, recipe.drive);
  sample.pcm = toBytes(sound, recipe.peak);
  return sample;
}

}  // namespace quill::tools
