// RIFF/WAVE writer for 16-bit stereo PCM, byte order fixed as little-endian
// whatever the machine's.
#include "host/Wav.h"

#include <fstream>
#include <stdexcept>

namespace quill {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;

// Shifts the low byte out first, so the result does not depend on the machine's own byte order:
// 44100 (0xAC44) in 4 bytes gives 44 AC 00 00.
void appendLittleEndian(std::string& out, std::uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

}  // namespace

std::string wavFileBytes(const std::vector<std::int16_t>& stereoSamples, int rateHz) {
  // An odd count would end the data on a left sample without its right one, half a frame.
  if (stereoSamples.size() % kChannels != 0) {
    throw std::invalid_argument("stereo audio needs an even sample count");
  }
  const auto dataBytes = static_cast<std::uint32_t>(stereoSamples.size() * kBytesPerSample);
  const auto rate = static_cast<std::uint32_t>(rateHz);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out its own 8 bytes of tag and size, hence 44 - 8 = 36 plus the data: two
  // stereo frames are 8 data bytes, so 44 here.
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
  for (std::int16_t sample : stereoSamples) {
    // Through uint16_t the sign bits stay out of the shift: -2 becomes 0xFFFE and is written FE
    // FF.
    appendLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
  }
  return out;
}

void writeWavFile(const std::filesystem::path& file,
                  const std::vector<std::int16_t>& stereoSamples, int rateHz) {
  const std::string bytes = wavFileBytes(stereoSamples, rateHz);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the buffer, so a disk that fills up at the last moment is
  // caught too. A file that never opened also ends here, as the stream is already failed.
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace quill
