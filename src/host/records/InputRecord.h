// The SDL host's record of the key events it receives, for the key-to-picture
// benchmark. With QUILL_INPUT_RECORD=FILE the host writes one JSON line a key
// press or release, as SDL hands it over (before the PC sees it):
//
//   {"clock": US, "t": US, "scan": N, "extended": B, "down": B}
//
// clock is the steady clock in microseconds, as the present record's; t the
// host's clock; scan the PC scan code.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <utility>

#include "host/Host.h"
#include "host/records/RecordFile.h"

namespace quill {

inline constexpr const char* kInputRecordVariable = "QUILL_INPUT_RECORD";

class InputRecord {
 public:
  static InputRecord fromEnvironment() { return InputRecord(RecordFile::fromEnvironment(kInputRecordVariable)); }
  InputRecord() = default;

  void key(std::uint64_t timeUs, PcKey key, bool down) {
    if (!file_.open()) return;
    file_.line("{\"clock\": %" PRIu64 ", \"t\": %" PRIu64 ", \"scan\": %d, \"extended\": %s, \"down\": %s}",
               steadyClockUs(), timeUs, key.scanCode, key.extended ? "true" : "false", down ? "true" : "false");
  }

 private:
  explicit InputRecord(RecordFile file) : file_(std::move(file)) {}
  RecordFile file_;
};

}  // namespace quill
