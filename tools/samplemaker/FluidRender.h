// Renders single notes of a SoundFont with FluidSynth, in floating point, with its reverb and
// chorus off and one thread, so the same SoundFont and recipe give the same sound each time.
#pragma once

#include <string>
#include <vector>

#include "samplemaker/SampleRecipe.h"

namespace quill::tools {

class FluidRenderer {
 public:
  static constexpr double kRateHz = 44100.0;

  // Throws std::runtime_error when FluidSynth cannot start or load the file.
  explicit FluidRenderer(const std::string& soundFontPath);
  ~FluidRenderer();
  FluidRenderer(const FluidRenderer&) = delete;
  FluidRenderer& operator=(const FluidRenderer&) = delete;

  // The recipe's keys struck together from silence, mono, lengthMs plus a little.
  std::vector<float> render(const SampleRecipe& recipe);

  struct Parts;

 private:
  Parts* parts_;
};

}  // namespace quill::tools
