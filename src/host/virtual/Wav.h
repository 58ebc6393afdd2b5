// WAV files of the audio a virtual run plays: 16-bit PCM, stereo, at the
// host's rate, in a canonical 44-byte RIFF header. Written as the audio comes,
// so a long run never holds its sound in memory. A pipe (a FIFO) is streamed
// to: its header gives the largest sizes the fields hold (what streaming
// readers take for "until the end"), nothing is rewritten at the end and no
// 4 GiB limit applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace quill {

class WavWriter {
 public:
  // The RIFF sizes are 32-bit: no WAV file may reach 4 GiB.
  static constexpr std::uint64_t kMaxFileBytes = 0xFFFFFFFFu;
  static constexpr std::size_t kHeaderBytes = 44;
  static constexpr std::size_t kFrameBytes = 4;

  // Opens `file` and writes a header for no audio; failures show in finish().
  // maxFileBytes is the limit the file stays within (smaller in tests).
  WavWriter(const std::filesystem::path& file, int rateHz, std::uint64_t maxFileBytes = kMaxFileBytes);

  // Appends interleaved stereo frames (left, right, ...) while whole frames
  // fit below the limit; the rest are dropped and full() turns true.
  void append(const std::int16_t* stereo, std::size_t frames);
  bool full() const { return full_; }
  bool streamed() const { return streamed_; }
  std::uint64_t frames() const { return frames_; }

  // Writes the sizes into the header (not on a pipe) and closes the file; throws
  // std::runtime_error when any of it could not be written.
  void finish();

 private:
  std::filesystem::path file_;
  std::ofstream out_;
  int rateHz_;
  std::uint64_t maxFrames_;
  std::uint64_t frames_ = 0;
  bool full_ = false;
  bool streamed_ = false;
};

}  // namespace quill
