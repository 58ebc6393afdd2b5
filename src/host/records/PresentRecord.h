// The SDL host's record of the frames it presents, for its tests and start-up
// measures. With QUILL_PRESENT_RECORD=FILE in the environment the host writes
// one JSON object a line to FILE, flushed as it goes:
//
//   {"frame": N, "t": US, "clock": US, "mode": M, "dacLevel": L, "screen": "HEX"}
//
// and, when the host drew a notice of its own over the frame, "notice": "TEXT"
// before the closing brace.
// frame counts presents from 1; t is the frame's time on the program's clock
// (microseconds since the program started, as a trace's "t" in milliseconds);
// clock is the steady clock in microseconds when the present returned,
// comparable across processes (CLOCK_MONOTONIC);
// dacLevel is the sum of DAC registers 0..63, the ones the fades write (0
// when they are black); screen is screenChecksum of the state presented.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/VgaState.h"
#include "host/records/RecordFile.h"

namespace quill {

inline constexpr const char* kPresentRecordVariable = "QUILL_PRESENT_RECORD";

// FNV-1a over the mode, the memory the mode shows and the whole DAC: two
// states with the same checksum show the same picture (cursor and blink aside).
std::uint64_t screenChecksum(const VgaState& screen);
// The sum of the 192 components of DAC registers 0..63.
int dacLevel(const VgaState& screen);

struct PresentEntry {
  std::uint64_t frame = 0;
  std::uint64_t timeUs = 0;
  std::uint64_t clockUs = 0;
  int mode = 0;
  int dacLevel = 0;
  std::uint64_t screen = 0;
  std::string notice;  // the host's notice drawn over it, empty for none
};

class PresentRecord {
 public:
  // Writes to the file the environment names; records nothing without one.
  static PresentRecord fromEnvironment();
  PresentRecord() = default;

  void presented(std::uint64_t timeUs, std::uint64_t clockUs, const VgaState& screen, std::string_view notice = {});

 private:
  explicit PresentRecord(RecordFile file) : file_(std::move(file)) {}
  RecordFile file_;
  std::uint64_t frames_ = 0;
};

// A record's line, or nullopt when it is not one.
std::optional<PresentEntry> parsePresentEntry(std::string_view line);

}  // namespace quill
