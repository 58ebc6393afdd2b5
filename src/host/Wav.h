// WAV files of the audio a virtual run played: 16-bit PCM, stereo, at the
// host's rate, in a canonical 44-byte RIFF header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quill {

// The whole file: header then the interleaved little-endian samples
// (left, right, left, ...). An odd sample count is a caller's error.
std::string wavFileBytes(const std::vector<std::int16_t>& stereoSamples, int rateHz);

// Writes wavFileBytes to `file`; throws std::runtime_error when it cannot.
void writeWavFile(const std::filesystem::path& file,
                  const std::vector<std::int16_t>& stereoSamples, int rateHz);

}  // namespace quill
