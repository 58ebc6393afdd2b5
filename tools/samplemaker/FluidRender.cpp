#include "samplemaker/FluidRender.h"

#include <fluidsynth.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace quill::tools {

namespace {

constexpr int kBlock = 64;  // FluidSynth's own block: events fall on its edges
constexpr int kChannel = 0;
constexpr double kTailMs = 60.0;  // rendered past the length, for the resampler's taps

}  // namespace

struct FluidRenderer::Parts {
  std::string soundFontPath;
  fluid_settings_t* settings = nullptr;
  // Holds the SoundFont loaded, so that FluidSynth's sample cache keeps its samples in memory
  // for the fresh synthesiser each note is rendered with.
  fluid_synth_t* keeper = nullptr;
};

namespace {

// A synthesiser with the SoundFont loaded, or nullptr; its id in *soundFont.
fluid_synth_t* newSynth(const FluidRenderer::Parts& parts, int* soundFont) {
  fluid_synth_t* synth = new_fluid_synth(parts.settings);
  if (synth == nullptr) {
    return nullptr;
  }
  *soundFont = fluid_synth_sfload(synth, parts.soundFontPath.c_str(), 0);
  if (*soundFont == FLUID_FAILED) {
    delete_fluid_synth(synth);
    return nullptr;
  }
  return synth;
}

}  // namespace

FluidRenderer::FluidRenderer(const std::string& soundFontPath) : parts_(new Parts) {
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  parts_->soundFontPath = soundFontPath;
  parts_->settings = new_fluid_settings();
  fluid_settings_setnum(parts_->settings, "synth.sample-rate", kRateHz);
  fluid_settings_setint(parts_->settings, "synth.reverb.active", 0);
  fluid_settings_setint(parts_->settings, "synth.chorus.active", 0);
  fluid_settings_setint(parts_->settings, "synth.cpu-cores", 1);
  fluid_settings_setnum(parts_->settings, "synth.gain", 0.5);
  int soundFont = 0;
  parts_->keeper = newSynth(*parts_, &soundFont);
  if (parts_->keeper == nullptr) {
    delete_fluid_settings(parts_->settings);
    delete parts_;
    throw std::runtime_error(soundFontPath + ": FluidSynth cannot load it");
  }
}

FluidRenderer::~FluidRenderer() {
  delete_fluid_synth(parts_->keeper);
  delete_fluid_settings(parts_->settings);
  delete parts_;
}

// Each recipe is rendered by a synthesiser of its own: voices that FluidSynth reuses keep
// traces of earlier notes, so one synthesiser for all would make a sample depend on the ones
// rendered before it.
std::vector<float> FluidRenderer::render(const SampleRecipe& recipe) {
  int soundFont = 0;
  fluid_synth_t* synth = newSynth(*parts_, &soundFont);
  if (synth == nullptr) {
    throw std::runtime_error(parts_->soundFontPath + ": FluidSynth cannot load it");
  }
  const auto blocks = [](double ms) { return static_cast<int>(std::ceil(ms * kRateHz / 1000.0 / kBlock)); };
  std::vector<float> left(kBlock);
  std::vector<float> right(kBlock);
  if (fluid_synth_program_select(synth, kChannel, soundFont, recipe.bank, recipe.program) != FLUID_OK) {
    delete_fluid_synth(synth);
    throw std::runtime_error("the SoundFont has no preset " + std::to_string(recipe.bank) + ":" +
                             std::to_string(recipe.program));
  }
  for (const int key : recipe.keys) {
    fluid_synth_noteon(synth, kChannel, key, recipe.velocity);
  }
  const int releaseBlock = recipe.holdMs > 0.0 ? blocks(recipe.holdMs) : -1;
  const int total = blocks(recipe.lengthMs + kTailMs);
  std::vector<float> mono;
  mono.reserve(static_cast<std::size_t>(total) * kBlock);
  for (int block = 0; block < total; ++block) {
    if (block == releaseBlock) {
      for (const int key : recipe.keys) {
        fluid_synth_noteoff(synth, kChannel, key);
      }
    }
    fluid_synth_write_float(synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
    for (int i = 0; i < kBlock; ++i) {
      mono.push_back(0.5f * (left[static_cast<std::size_t>(i)] + right[static_cast<std::size_t>(i)]));
    }
  }
  delete_fluid_synth(synth);
  return mono;
}

}  // namespace quill::tools
