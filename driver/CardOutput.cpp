// Sound-card output: the mix as it is, scaled by the master volume.
#include "driver/CardOutput.h"

#include <cmath>

namespace quill::driver {
namespace {

// Pulls the mix from the source, interpolates it when the two rates differ, then applies the gain
// ramp in place. The chunk buffer, the two neighbouring frames and the position persist between
// render() calls, so a converted stream carries on across buffers.
constexpr std::size_t kCardChunkFrames = 256;

}  // namespace

// Starting cardNext_ at the chunk's end makes the first nextCardFrame() call fetch from the
// source.
CardOutput::CardOutput(int cardRateHz, int deviceRateHz)
    : cardFramesPerDeviceFrame_(static_cast<double>(cardRateHz) / deviceRateHz),
      cardFrames_(2 * kCardChunkFrames),
      cardNext_(kCardChunkFrames) {}

std::array<std::int16_t, 2> CardOutput::nextCardFrame(const StereoSource& source) {
  if (cardNext_ == kCardChunkFrames) {
    source(cardFrames_.data(), kCardChunkFrames);
    cardNext_ = 0;
  }
  const std::size_t at = 2 * cardNext_++;
  return {cardFrames_[at], cardFrames_[at + 1]};
}

void CardOutput::convertRate(const StereoSource& source, std::int16_t* stereoFrames, std::size_t frameCount) {
  for (std::size_t frame = 0; frame < frameCount; ++frame) {
    // A loop, since one step can pass two card frames: 48000 to 44100 Hz advances about 1.088 each
    // time.
    while (between_ >= 1.0) {
      before_ = after_;
      after_ = nextCardFrame(source);
      between_ -= 1.0;
    }
    for (std::size_t side = 0; side < 2; ++side) {
      const double value = before_[side] + (after_[side] - before_[side]) * between_;
      stereoFrames[2 * frame + side] = static_cast<std::int16_t>(std::lround(value));
    }
    between_ += cardFramesPerDeviceFrame_;
  }
}

void CardOutput::render(const StereoSource& source, float gainFrom, float gainTo, std::int16_t* stereoFrames,
                        std::size_t frameCount) {
  if (cardFramesPerDeviceFrame_ == 1.0) {
    source(stereoFrames, frameCount);
  } else {
    convertRate(source, stereoFrames, frameCount);
  }
  // At full volume the mix is the output as it is.
  if (gainFrom == 1.0f && gainTo == 1.0f) return;
  for (std::size_t frame = 0; frame < frameCount; ++frame) {
    // Using frame + 1 lands the last frame on gainTo: 0 to 1 over 4 frames gives 0.25, 0.5, 0.75,
    // 1.
    const float gain = gainFrom + (gainTo - gainFrom) * static_cast<float>(frame + 1) / static_cast<float>(frameCount);
    for (std::size_t side = 0; side < 2; ++side) {
      std::int16_t& sample = stereoFrames[2 * frame + side];
      sample = static_cast<std::int16_t>(std::lround(sample * gain));
    }
  }
}

}  // namespace quill::driver
