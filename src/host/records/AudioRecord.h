// The SDL host's record of its sound device, for the audio benchmark. With
// QUILL_AUDIO_RECORD=FILE the host writes one JSON line when the device opens,
// one for every underrun and one when it closes:
//
//   {"event": "open", "clock": US, "driver": NAME, "bufferFrames": N, "rateHz": R}
//   {"event": "none", "clock": US}                 (no device: the sound is dropped)
//   {"event": "underrun", "clock": US, "callbacks": N, "underruns": M, "gapUs": G}
//   {"event": "close", "clock": US, "callbacks": N, "underruns": M}
//
// clock is the steady clock in microseconds, as the other records'; gapUs the
// time since the request before.
#pragma once

#include <cstdint>
#include <utility>

#include "host/records/RecordFile.h"

namespace quill {

inline constexpr const char* kAudioRecordVariable = "QUILL_AUDIO_RECORD";

// Underruns told from the times the device asks for sound. A device asks
// when a buffer has played, holding the one it is playing and the one handed
// over (kHeldBuffers); it has run dry when its next request comes later than
// both have taken to play. Each request is judged against the one before, not
// against a clock kept from the first: a device paces its own thread (SDL's
// dummy driver sleeps a buffer's time after each buffer, so on a busy machine
// it asks a little later each time, which is its own slowness, not a gap).
class UnderrunCounter {
 public:
  static constexpr std::uint64_t kHeldBuffers = 2;

  explicit UnderrunCounter(std::uint64_t bufferUs) : bufferUs_(bufferUs) {}
  // The device asks for a buffer at timeUs; true when it had run dry.
  bool request(std::uint64_t timeUs);
  std::uint64_t requests() const { return requests_; }
  std::uint64_t underruns() const { return underruns_; }
  // Between the last request and the one before it.
  std::uint64_t lastGapUs() const { return lastGapUs_; }

 private:
  std::uint64_t bufferUs_;
  std::uint64_t lastRequestUs_ = 0;
  std::uint64_t lastGapUs_ = 0;
  std::uint64_t requests_ = 0;
  std::uint64_t underruns_ = 0;
};

class AudioRecord {
 public:
  static AudioRecord fromEnvironment();
  AudioRecord() = default;

  void opened(const char* driver, int bufferFrames, int rateHz);
  void noDevice();
  // From the audio thread, as a callback starts.
  void callback();
  // Once the device is closed and its thread has ended.
  void closed();

 private:
  explicit AudioRecord(RecordFile file) : file_(std::move(file)) {}
  RecordFile file_;
  UnderrunCounter counter_{0};
};

}  // namespace quill
