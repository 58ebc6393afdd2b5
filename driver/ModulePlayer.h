// The module player: one libxmp context holding one loaded module.
//
// Loads a module from bytes in memory (any format libxmp reads), plays it
// looped forever at a chosen rate in stereo or mono, and tells the levels of
// its first four channels. Not thread-safe: the driver only renders while the
// audio device is attached and changes the player only while it is detached.
//
// One render asks libxmp for a bounded number of its frames (ticks): a module
// that makes it produce ticks without sound, or ticks out of all proportion
// shorter than any tempo gives, stops the player with a fault instead of
// holding the audio in a loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/ParameterBlock.h"

namespace quill::driver {

struct PlayerFormat {
  int rateHz = 44100;
  bool mono = false;
  int stereoSeparationPercent = 70;  // 0..100, stereo only
  bool interpolate = true;           // linear interpolation, or none (nearest)
  // The shortest tick, in sample frames, that a render counts on: one render of N frames
  // may ask for N / shortestTickFrames + 1 ticks. The fastest tempo at the lowest rate
  // gives ticks of some 30 frames; 8 leaves room.
  int shortestTickFrames = 8;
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
  // Why the player stopped by itself in a render; empty while it has not.
  const std::string& fault() const { return fault_; }

  // Renders the next frames (interleaved stereo, or mono), looping forever;
  // silence when not playing, and from a fault on.
  void render(std::int16_t* samples, std::size_t frameCount);

  // The levels (0..64) of channels 1..4 as the music stands after the last
  // render; 0 for channels the module does not have.
  std::array<int, kLevelCount> channelLevels(int windowFrames);

 private:
  ModulePlayer();
  // Copies the rest of libxmp's current tick into `out`, asking for ticks as needed; false
  // (with the fault set) when the budget of ticks runs out or libxmp fails.
  bool fill(std::uint8_t* out, std::size_t bytes, std::size_t tickBudget);
  void fail(std::string why);

  char* context_;  // libxmp's xmp_context
  bool loaded_ = false;
  bool playing_ = false;
  bool mono_ = false;
  int shortestTickFrames_ = 8;
  // The tick libxmp rendered last, and how much of it the output has taken.
  const std::uint8_t* tick_ = nullptr;
  std::size_t tickBytes_ = 0;
  std::size_t tickTaken_ = 0;
  std::string fault_;
};

}  // namespace quill::driver
