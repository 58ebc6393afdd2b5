// A sample file of the music: an 8-bit mono PCM WAV, its rate the one at which it sounds as
// made, a "smpl" chunk for its loop and an "ICMT" comment saying where it came from. The
// sample maker (tools/samplemaker) writes them; the composer reads them into the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

struct SampleFile {
  std::vector<std::int8_t> pcm;  // signed, as a module holds it
  int rateHz = 8287;
  std::size_t loopStart = 0;   // in samples
  std::size_t loopLength = 0;  // 0 = plays once
  std::string comment;         // the sample's source, one line
};

std::string encodeSampleWav(const SampleFile& sample);

// Throws std::invalid_argument saying what is wrong: not a WAV, not 8-bit mono PCM, no data,
// a loop outside the data.
SampleFile decodeSampleWav(std::string_view bytes);

}  // namespace quill::tools
