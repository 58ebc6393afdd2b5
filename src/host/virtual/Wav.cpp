// RIFF/WAVE writer for 16-bit stereo PCM, byte order fixed as little-endian
// whatever the machine's.
#include "host/virtual/Wav.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quill {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
// The data size a stream's header gives: not known when it is written.
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu - 36;

// Writes the lowest byte first: 0x1234 in two bytes comes out as 34 12.
void appendLittleEndian(std::string& out, std::uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

std::string header(std::uint32_t dataBytes, int rateHz) {
  const auto rate = static_cast<std::uint32_t>(rateHz);
  std::string out;
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data chunk's head make 36. With kUnknownSize the sum is exactly 0xFFFFFFFF and does not
  // wrap.
  appendLittleEndian(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  appendLittleEndian(out, 16, 4);  // size of the fmt chunk
  appendLittleEndian(out, 1, 2);   // PCM
  appendLittleEndian(out, kChannels, 2);
  appendLittleEndian(out, rate, 4);
  appendLittleEndian(out, rate * kChannels * kBytesPerSample, 4);  // bytes per second
  appendLittleEndian(out, kChannels * kBytesPerSample, 2);         // bytes per frame
  appendLittleEndian(out, 8 * kBytesPerSample, 2);                 // bits per sample
  out += "data";
  appendLittleEndian(out, dataBytes, 4);
  return out;
}

}  // namespace

// A limit smaller than the header gives room for 0 frames, where the unsigned subtraction would
// wrap to a huge number.
WavWriter::WavWriter(const std::filesystem::path& file, int rateHz, std::uint64_t maxFileBytes)
    : file_(file),
      out_(file, std::ios::binary | std::ios::trunc),
      rateHz_(rateHz),
      maxFrames_(std::min(maxFileBytes, kMaxFileBytes) < kHeaderBytes
                     ? 0
                     : (std::min(maxFileBytes, kMaxFileBytes) - kHeaderBytes) / kFrameBytes) {
  std::error_code error;
  // The error_code form does not throw; if the query fails, the file is treated as an ordinary
  // one.
  streamed_ = std::filesystem::is_fifo(file, error);
  // A pipe cannot be rewound to correct its header, so it gets the unknown size and no frame
  // limit.
  if (streamed_) maxFrames_ = std::numeric_limits<std::uint64_t>::max();
  const std::string bytes = streamed_ ? header(kUnknownSize, rateHz_) : header(0, rateHz_);
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WavWriter::append(const std::int16_t* stereo, std::size_t frames) {
  // frames_ never passes maxFrames_, so this cannot wrap. Frames beyond the room are dropped and
  // full_ is set.
  const std::uint64_t room = maxFrames_ - frames_;
  if (frames > room) {
    frames = static_cast<std::size_t>(room);
    full_ = true;
  }
  std::string bytes;
  bytes.reserve(frames * kFrameBytes);
  for (std::size_t i = 0; i < frames * kChannels; ++i) {
    // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE, written as FE FF.
    appendLittleEndian(bytes, static_cast<std::uint16_t>(stereo[i]), kBytesPerSample);
  }
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  frames_ += frames;
}

void WavWriter::finish() {
  if (streamed_) {
    out_.close();
    if (!out_) throw std::runtime_error("cannot write " + file_.string());
    return;
  }
  const std::string bytes = header(static_cast<std::uint32_t>(frames_ * kFrameBytes), rateHz_);
  // The new header is as long as the first one, so it replaces that and leaves the samples
  // untouched.
  out_.seekp(0);
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.close();
  // Stream errors persist, so a write that failed in append, which does not check, is reported
  // here.
  if (!out_) throw std::runtime_error("cannot write " + file_.string());
}

}  // namespace quill
