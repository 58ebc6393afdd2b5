// The module player: one libxmp context holding one loaded module.
//
// Loads a module from bytes in memory (any format libxmp reads), plays it
// looped forever at a chosen rate in stereo or mono, and tells the levels of
// its first four channels. Not thread-safe: the driver only renders while the
// audio device is attached and changes the player only while it is detached.
//
// A load is held to a budget of memory that grows with the file: a module whose
// headers declare far more than its bytes hold (patterns, rows, channels) is
// refused when libxmp's allocations pass it, as a file it cannot read.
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

// What libxmp may hold at once while it loads a module, and what it held.
struct LoadBudget {
  std::size_t limitBytes = 0;
  std::size_t peakBytes = 0;  // set by the load
};

// The budget of a module file of `fileBytes`: an allowance every small module fits in (the
// largest of its patterns and tables), and a multiple of the file for its samples. Real
// modules take at most some 4 times their size (docs/music-player.md).
inline constexpr std::size_t kLoadAllowanceBytes = 64u << 20;
inline constexpr std::size_t kLoadBytesPerFileByte = 16;
LoadBudget loadBudgetFor(std::size_t fileBytes);

class ModulePlayer {
 public:
  // A player holding the module in `bytes`, or null when libxmp cannot read it, or
  // would pass the budget reading it (the peak is left in `budget`).
  static std::unique_ptr<ModulePlayer> load(const std::vector<std::uint8_t>& bytes, LoadBudget& budget);
  // The same, within the budget of the file's size.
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
