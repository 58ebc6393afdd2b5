// PC-speaker output: quantise to the timer's pulse widths, hold, average to the
// device rate, then the cone's filters.
#include "driver/SpeakerOutput.h"

#include <algorithm>
#include <cmath>

namespace quill::driver {
namespace {

constexpr std::size_t kMixChunkSamples = 256;
// Butterworth sections: one for a second-order filter, two for a fourth.
constexpr double kSecondOrderQ = 0.70710678118654752;
constexpr double kFourthOrderQ1 = 0.54119610014619698;
constexpr double kFourthOrderQ2 = 1.30656296487637652;
// The cone's high corner is kept below the device's Nyquist frequency.
constexpr double kHighestCornerOfRate = 0.45;

std::int16_t toSample(double x) { return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0)); }

}  // namespace

SpeakerOutput::SpeakerOutput(const SpeakerSetup& setup, int deviceRateHz)
    : setup_(setup),
      mixedPerDeviceFrame_(std::min(1.0, setup.mixingRateHz() / deviceRateHz)),
      mixed_(kMixChunkSamples),
      mixedNext_(kMixChunkSamples) {
  const double highCornerHz = std::min(1000.0 * setup.coneHighCornerKhz, kHighestCornerOfRate * deviceRateHz);
  lowA_ = Biquad::lowPass(highCornerHz, kFourthOrderQ1, deviceRateHz);
  lowB_ = Biquad::lowPass(highCornerHz, kFourthOrderQ2, deviceRateHz);
  if (setup.coneLowCornerHz > 0) high_ = Biquad::highPass(setup.coneLowCornerHz, kSecondOrderQ, deviceRateHz);
}

double SpeakerOutput::quantise(double x, int levels) {
  const double steps = levels - 1;
  const double silence = std::round(steps / 2.0);
  const double level = std::round((std::clamp(x, -1.0, 1.0) + 1.0) / 2.0 * steps);
  return (level - silence) * 2.0 / steps;
}

double SpeakerOutput::nextPulseLevel(const MonoSource& source, double gain) {
  if (mixedNext_ == mixed_.size()) {
    source(mixed_.data(), mixed_.size());
    mixedNext_ = 0;
  }
  const double amplified = mixed_[mixedNext_++] / 32768.0 * gain * setup_.amplificationQuarters / 4.0;
  return quantise(amplified, setup_.levels());
}

double SpeakerOutput::shape(double x) { return high_.process(lowB_.process(lowA_.process(x))); }

void SpeakerOutput::render(const MonoSource& source, float gainFrom, float gainTo, std::int16_t* stereoFrames,
                           std::size_t frameCount) {
  for (std::size_t frame = 0; frame < frameCount; ++frame) {
    const double gain =
        gainFrom + (gainTo - gainFrom) * static_cast<double>(frame + 1) / static_cast<double>(frameCount);
    // The held levels over this device frame, weighted by their time in it.
    double sum = 0.0;
    double remaining = mixedPerDeviceFrame_;
    while (remaining > 0.0) {
      const double left = 1.0 - heldUsed_;
      if (left > remaining) {
        sum += heldLevel_ * remaining;
        heldUsed_ += remaining;
        break;
      }
      sum += heldLevel_ * left;
      remaining -= left;
      heldLevel_ = nextPulseLevel(source, gain);
      heldUsed_ = 0.0;
    }
    const std::int16_t out = toSample(shape(sum / mixedPerDeviceFrame_));
    stereoFrames[2 * frame] = out;
    stereoFrames[2 * frame + 1] = out;
  }
}

}  // namespace quill::driver
