/*
 * Converts a sample to and from the bytes of an 8-bit mono WAV file, with its loop in a smpl chunk
 * and its comment in a LIST chunk. The encoder builds each chunk's body as a string and wraps it
 * with putChunk, inner chunks before outer ones. The decoder walks the chunks in whatever order
 * they come, lets the readers fill in parts of one SampleFile, skips unknown ids, and checks the
 * whole at the end.
 */
#include "modcompose/SampleFile.h"

#include <cmath>
#include <stdexcept>

namespace quill::tools {

namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::size_t kFmtBytes = 16;
constexpr std::size_t kSmplBytes = 60;  // the header's 36 bytes and one loop of 24

void putU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

void putU16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// The stored size leaves out the padding byte that keeps chunks at even offsets: a body of 5 bytes
// says 5 and takes 6.
void putChunk(std::string& out, const char* id, const std::string& body) {
  out.append(id, 4);
  putU32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (body.size() % 2 != 0) {
    out.push_back('\0');
  }
}

// Builds the value from the last byte down, as WAV stores the low byte first. The cast to uint8_t
// keeps bytes of 0x80 and above from turning negative. Callers check that four bytes are there.
std::uint32_t getU32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::uint16_t getU16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                               << 8);
}

// Needs a loop of at least one sample, as WAV names the last one played: start 100 and length 50
// give 149.
std::string smplBody(const SampleFile& sample) {
  std::string body;
  const std::uint32_t nanosecondsPerSample = static_cast<std::uint32_t>(std::lround(1e9 / sample.rateHz));
  for (const std::uint32_t value : {0u, 0u, nanosecondsPerSample, 60u, 0u, 0u, 0u, 1u, 0u}) {
    putU32(body, value);  // maker, product, period, MIDI unity note 60, ..., one loop
  }
  for (const std::uint32_t value : {0u, 0u, static_cast<std::uint32_t>(sample.loopStart),
                                    static_cast<std::uint32_t>(sample.loopStart + sample.loopLength - 1), 0u, 0u}) {
    putU32(body, value);  // id, forward loop, start, last sample played, fraction, endless
  }
  return body;
}

void readFormat(std::string_view body, SampleFile& sample) {
  if (body.size() < kFmtBytes || getU16(body, 0) != kPcmFormat || getU16(body, 2) != 1 || getU16(body, 14) != 8) {
    throw std::invalid_argument("is not 8-bit mono PCM");
  }
  sample.rateHz = static_cast<int>(getU32(body, 4));
}

void readLoop(std::string_view body, SampleFile& sample) {
  if (body.size() < kSmplBytes || getU32(body, 28) != 1) {
    throw std::invalid_argument("has a smpl chunk without exactly one loop");
  }
  // Offsets 44 and 48 lie in the loop record after the 36-byte header. The end is inclusive, so
  // 100 and 149 make a length of 50.
  const std::uint32_t start = getU32(body, 44);
  const std::uint32_t last = getU32(body, 48);
  if (last < start) {
    throw std::invalid_argument("has a loop that ends before it starts");
  }
  sample.loopStart = start;
  sample.loopLength = static_cast<std::size_t>(last - start) + 1;
}

void readInfo(std::string_view body, SampleFile& sample) {
  std::size_t at = 4;  // after "INFO"
  while (at + 8 <= body.size()) {
    const std::uint32_t size = getU32(body, at + 4);
    // A comment that would run past the list is ignored rather than refused.
    if (body.substr(at, 4) == "ICMT" && at + 8 + size <= body.size()) {
      std::string_view text = body.substr(at + 8, size);
      // Drops the closing zero that encodeSampleWav adds.
      while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
      }
      sample.comment = std::string(text);
    }
    at += 8 + size + size % 2;
  }
}

}  // namespace

std::string encodeSampleWav(const SampleFile& sample) {
  std::string format;
  putU16(format, kPcmFormat);
  putU16(format, 1);
  putU32(format, static_cast<std::uint32_t>(sample.rateHz));
  // Bytes per second, equal to the rate because a frame is one byte.
  putU32(format, static_cast<std::uint32_t>(sample.rateHz));
  putU16(format, 1);
  putU16(format, 8);
  std::string data;
  for (const std::int8_t value : sample.pcm) {
    // WAV keeps 8-bit sound unsigned, so -128..127 becomes 0..255 and silence is 128.
    data.push_back(static_cast<char>(static_cast<std::uint8_t>(value + 128)));
  }
  std::string info = "INFO";
  putChunk(info, "ICMT", sample.comment + '\0');
  std::string body = "WAVE";
  putChunk(body, "fmt ", format);
  putChunk(body, "data", data);
  // Left out without a loop, since readLoop refuses a smpl chunk that does not hold exactly one.
  if (sample.loopLength > 0) {
    putChunk(body, "smpl", smplBody(sample));
  }
  putChunk(body, "LIST", info);
  std::string out;
  putChunk(out, "RIFF", body);
  return out;
}

SampleFile decodeSampleWav(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    throw std::invalid_argument("is not a WAV file");
  }
  SampleFile sample;
  bool hasFormat = false;
  bool hasData = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const std::uint32_t size = getU32(bytes, at + 4);
    // The loop condition keeps this subtraction from wrapping.
    if (size > bytes.size() - at - 8) {
      throw std::invalid_argument("has a chunk that runs past the end of the file");
    }
    const std::string_view body = bytes.substr(at + 8, size);
    if (id == "fmt ") {
      readFormat(body, sample);
      hasFormat = true;
    } else if (id == "data") {
      for (const char byte : body) {
        sample.pcm.push_back(static_cast<std::int8_t>(static_cast<std::uint8_t>(byte) - 128));
      }
      hasData = true;
    } else if (id == "smpl") {
      readLoop(body, sample);
    } else if (id == "LIST" && body.substr(0, 4) == "INFO") {
      readInfo(body, sample);
    }
    at += 8 + size + size % 2;
  }
  if (!hasFormat || !hasData || sample.pcm.empty()) {
    throw std::invalid_argument("has no format or no sound");
  }
  // Checked only after the walk, because smpl may come before data and the sound's length is not
  // known until then.
  if (sample.loopLength > 0 && sample.loopStart + sample.loopLength > sample.pcm.size()) {
    throw std::invalid_argument("has a loop that runs past its sound");
  }
  return sample;
}

}  // namespace quill::tools
