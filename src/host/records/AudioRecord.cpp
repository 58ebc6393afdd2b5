/*
 * Judges each request of the sound device by the time since the one before and writes a JSON line
 * only when that gap is too long; opening sets the buffer length the gaps are measured against,
 * and closing writes the totals.
 */
#include "host/records/AudioRecord.h"

#include <cinttypes>

namespace quill {

bool UnderrunCounter::request(std::uint64_t timeUs) {
  lastGapUs_ = requests_ > 0 ? timeUs - lastRequestUs_ : 0;
  // The first request has a gap of 0 and so never counts as dry. With 1024 frames at 48000 Hz a
  // buffer lasts 21333 us: a gap of 42666 us still passes, 42667 is an underrun.
  const bool dry = lastGapUs_ > kHeldBuffers * bufferUs_;
  lastRequestUs_ = timeUs;
  ++requests_;
  if (dry) ++underruns_;
  return dry;
}

AudioRecord AudioRecord::fromEnvironment() { return AudioRecord(RecordFile::fromEnvironment(kAudioRecordVariable)); }

void AudioRecord::opened(const char* driver, int bufferFrames, int rateHz) {
  counter_ = UnderrunCounter(static_cast<std::uint64_t>(bufferFrames) * 1'000'000 / static_cast<std::uint64_t>(rateHz));
  file_.line("{\"event\": \"open\", \"clock\": %" PRIu64 ", \"driver\": \"%s\", \"bufferFrames\": %d, \"rateHz\": %d}",
             steadyClockUs(), driver ? driver : "", bufferFrames, rateHz);
}

void AudioRecord::noDevice() { file_.line("{\"event\": \"none\", \"clock\": %" PRIu64 "}", steadyClockUs()); }

void AudioRecord::callback() {
  if (!file_.open()) return;
  const std::uint64_t now = steadyClockUs();
  if (!counter_.request(now)) return;
  file_.line("{\"event\": \"underrun\", \"clock\": %" PRIu64 ", \"callbacks\": %" PRIu64 ", \"underruns\": %" PRIu64
             ", \"gapUs\": %" PRIu64 "}",
             now, counter_.requests(), counter_.underruns(), counter_.lastGapUs());
}

void AudioRecord::closed() {
  file_.line("{\"event\": \"close\", \"clock\": %" PRIu64 ", \"callbacks\": %" PRIu64 ", \"underruns\": %" PRIu64 "}",
             steadyClockUs(), counter_.requests(), counter_.underruns());
}

}  // namespace quill
