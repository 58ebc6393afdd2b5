// The module player: one libxmp context holding one loaded module.
//
// Loads a module from bytes in memory (any format libxmp reads), plays it
// looped forever at a chosen rate in stereo or mono, and tells the levels of
// its first four channels. Not thread-safe: the driver only renders while the
// audio device is attached and changes the player only while it is detached.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/ParameterBlock.h"

namespace quill::driver {

struct PlayerFormat {
  int rateHz = 44100;
  bool mono = false;
  int stereoSeparationPercent = 70;  // 0..100, stereo only
  bool interpolate = true;           // linear interpolation, or none (nearest)
};

class ModulePlayer {
 public:
  // A player holding the module in `bytes`, or null when libxmp cannot read it.
  static std::unique_ptr<ModulePlayer> load(const std::vector<std::uint8_t>& bytes);
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Starts playing from the beginning; false when libxmp refuses the format.
  bool start(const PlayerFormat& format);
  void stop();
  bool playing() const { return playing_; }

  // Renders the next frames (interleaved stereo, or mono), looping forever;
  // silence when not playing.
  void render(std::int16_t* samples, std::size_t frameCount);

  // The levels (0..64) of channels 1..4 as the music stands after the last
  // render; 0 for channels the module does not have.
  std::array<int, kLevelCount> channelLevels(int windowFrames);

 private:
  ModulePlayer();

  char* context_;  // libxmp's xmp_context
  bool loaded_ = false;
  bool playing_ = false;
  bool mono_ = false;
};

}  // namespace quill::driver
