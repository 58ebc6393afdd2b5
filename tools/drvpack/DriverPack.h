// Packing the sound driver's image into QUILLDAT.DAT: the readable
// description (settings and initial parameter words) laid out as the image
// format says, then scrambled with the loader's constant.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quill::tools {

struct DriverDescription {
  std::uint16_t cardRateHz = 44100;
  std::uint16_t stereoSeparation = 50;
  std::uint16_t levelWindowFrames = 256;
  std::array<std::uint16_t, 10> parameters{};
};

// Reads a description; throws std::runtime_error naming file:line and the problem.
DriverDescription parseDriverDescription(const std::string& text, const std::string& fileName);

// The plain image: settings record, six entry records, parameter block.
std::vector<std::uint8_t> layOutDriverImage(const DriverDescription& description);

// The data file for a plain image: the header of offsets (entries 0..5 and the
// parameter block) and the image scrambled over min(length, 40000) div 2 words.
std::vector<std::uint8_t> packDataFile(const std::array<std::uint16_t, 7>& offsets,
                                       const std::vector<std::uint8_t>& plainImage);

// The offsets of a laid-out image, in header order.
std::array<std::uint16_t, 7> imageOffsets();

}  // namespace quill::tools
