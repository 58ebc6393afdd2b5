// A 4-channel ProTracker module ("M.K.", 31 samples) in memory, and its encoding to the bytes
// of a .mod file. Notes are kept as indices into the Amiga period table (C-1..B-3, finetune 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quill::tools {

constexpr int kModChannels = 4;
constexpr int kModRowsPerPattern = 64;
constexpr int kModSampleSlots = 31;
constexpr int kModOrderSlots = 128;
constexpr int kModNoteCount = 36;                      // C-1 .. B-3
constexpr std::size_t kModMaxSampleBytes = 65535 * 2;  // the length field counts words
constexpr double kAmigaPalClockHz = 3546894.6;         // Paula's clock; rateHz = clock / period

// The Amiga period of a note index 0..35 (0 = C-1, 12 = C-2, 24 = C-3).
std::uint16_t amigaPeriodOfNote(int noteIndex);

// The rate in Hz at which a sample played at this note steps through its bytes.
double playbackRateHzOfNote(int noteIndex);

struct ModSample {
  std::string name;                 // up to 22 characters
  std::vector<std::int8_t> pcm;     // even length, at most kModMaxSampleBytes
  int volume = 64;                  // 0..64
  std::size_t loopStartBytes = 0;   // even
  std::size_t loopLengthBytes = 0;  // even; 0 = plays once
};

struct ModCell {
  int noteIndex = -1;    // -1 = no note
  int sampleNumber = 0;  // 1..31, 0 = none
  int effect = 0;        // 0x0..0xF
  int effectParam = 0;   // 0x00..0xFF
};

using ModRow = std::array<ModCell, kModChannels>;
using ModPattern = std::array<ModRow, kModRowsPerPattern>;

struct ModModule {
  std::string title;               // up to 20 characters
  std::vector<ModSample> samples;  // up to 31, numbered from 1
  std::vector<ModPattern> patterns;
  std::vector<int> orders;  // 1..128 pattern numbers
};

// The .mod file. Throws std::invalid_argument when the module breaks one of the format's
// limits (so the composer's own checks are backed by the writer's).
std::vector<std::uint8_t> encodeModFile(const ModModule& module);

}  // namespace quill::tools
