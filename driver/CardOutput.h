// The sound-card output: the stereo mix at the card's rate, with the master
// volume applied, straight into the device stream. A card rate other than the
// device's is converted by linear interpolation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quill::driver {

// Fills `frameCount` interleaved stereo frames at the card's rate.
using StereoSource = std::function<void(std::int16_t* stereoFrames, std::size_t frameCount)>;

class CardOutput {
 public:
  CardOutput(int cardRateHz, int deviceRateHz);

  // The gain (master volume, 0..1) moves linearly from gainFrom to gainTo
  // over the buffer.
  void render(const StereoSource& source, float gainFrom, float gainTo, std::int16_t* stereoFrames,
              std::size_t frameCount);

 private:
  void convertRate(const StereoSource& source, std::int16_t* stereoFrames, std::size_t frameCount);
  std::array<std::int16_t, 2> nextCardFrame(const StereoSource& source);

  double cardFramesPerDeviceFrame_;
  // Rate conversion: the two card frames around the output position.
  std::array<std::int16_t, 2> before_{}, after_{};
  double between_ = 1.0;  // position from before_ to after_, 0..1
  std::vector<std::int16_t> cardFrames_;
  std::size_t cardNext_;
};

}  // namespace quill::driver
