/*
 * Turns the sound driver's text description into the bytes of its data file in three steps: parse
 * the settings, lay them out as a plain image, then put a header of offsets in front and scramble
 * the image. The layout and the header take their offsets from the same constants, so the two
 * agree as long as both come from here. Faults are thrown as std::runtime_error with the message
 * already complete.
 */
#include "drvpack/DriverPack.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "driver/ImageFormat.h"

namespace quill::tools {
namespace {

namespace image = driver_image;

// The image is three parts back to back: settings record, entry records, parameter block. Each
// offset builds on the one before, so a change to a record size moves everything after it.
constexpr std::size_t kFirstEntryOffset = image::kSettingsBytes;
constexpr std::size_t kParameterBlockOffset = kFirstEntryOffset + image::kEntryCount * image::kEntryRecordBytes;
constexpr std::size_t kImageBytes = kParameterBlockOffset + image::kParameterBlockBytes;

// Stores the low byte first: 44100, which is 0xAC44, becomes 44 AC. The caller must leave room for
// two bytes at offset.
void putWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t parseWord(const std::string& token, const std::string& where) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    // Base 0 lets the prefix choose the base: "0x10" is 16, "010" is octal 8 and "10" is ten.
    value = std::stoul(token, &used, 0);
  } catch (const std::exception&) {
    // Tokens come from >> and are never empty, so 0 cannot match the size and the check below
    // refuses the token.
    used = 0;
  }
  if (used != token.size() || value > 0xFFFF) {
    throw std::runtime_error(where + ": '" + token + "' is not a 16-bit number");
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

DriverDescription parseDriverDescription(const std::string& text, const std::string& fileName) {
  DriverDescription description;
  bool sawParameters = false;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    const std::string where = fileName + ":" + std::to_string(number);
    std::vector<std::uint16_t> values;
    for (std::string token; words >> token;) values.push_back(parseWord(token, where));
    // Checking the count here, before the key is looked at, is what makes values[0] and the copy
    // of ten parameters below stay within bounds.
    const std::size_t expected = key == "parameters" ? 10 : 1;
    if (values.size() != expected) {
      throw std::runtime_error(where + ": '" + key + "' takes " + std::to_string(expected) + " value(s)");
    }
    if (key == "card-rate-hz") {
      description.cardRateHz = values[0];
    } else if (key == "stereo-separation") {
      if (values[0] > 100) throw std::runtime_error(where + ": stereo-separation is a percentage, 0..100");
      description.stereoSeparation = values[0];
    } else if (key == "level-window-frames") {
      description.levelWindowFrames = values[0];
    } else if (key == "parameters") {
      std::copy(values.begin(), values.end(), description.parameters.begin());
      sawParameters = true;
    } else {
      throw std::runtime_error(where + ": unknown setting '" + key + "'");
    }
  }
  // The other settings may be left out and keep the defaults of DriverDescription; the parameter
  // words have no useful default, so their line is required.
  if (!sawParameters) throw std::runtime_error(fileName + ": the initial 'parameters' line is missing");
  return description;
}

std::array<std::uint16_t, 7> imageOffsets() {
  std::array<std::uint16_t, 7> offsets{};
  for (int k = 0; k < image::kEntryCount; ++k) {
    offsets[static_cast<std::size_t>(k)] =
        static_cast<std::uint16_t>(kFirstEntryOffset + static_cast<std::size_t>(k) * image::kEntryRecordBytes);
  }
  // Slots 0 to 5 belong to the entries and the last one to the parameter block, the order the file
  // header uses.
  offsets[6] = static_cast<std::uint16_t>(kParameterBlockOffset);
  return offsets;
}

std::vector<std::uint8_t> layOutDriverImage(const DriverDescription& description) {
  // Starting from zeros gives any byte that is not set below a fixed value, so the same
  // description packs to the same image.
  std::vector<std::uint8_t> bytes(kImageBytes, 0);
  std::copy(image::kSettingsMagic.begin(), image::kSettingsMagic.end(), bytes.begin());
  putWord(bytes, image::SettingsOffsets::version, image::kFormatVersion);
  putWord(bytes, image::SettingsOffsets::imageBytes, static_cast<std::uint16_t>(kImageBytes));
  putWord(bytes, image::SettingsOffsets::parameterBlock, static_cast<std::uint16_t>(kParameterBlockOffset));
  putWord(bytes, image::SettingsOffsets::cardRateHz, description.cardRateHz);
  putWord(bytes, image::SettingsOffsets::stereoSeparation, description.stereoSeparation);
  putWord(bytes, image::SettingsOffsets::levelWindowFrames, description.levelWindowFrames);
  const std::array<std::uint16_t, 7> offsets = imageOffsets();
  for (int k = 0; k < image::kEntryCount; ++k) {
    const std::size_t at = offsets[static_cast<std::size_t>(k)];
    bytes[at] = image::kEntryMagic[0];
    bytes[at + 1] = image::kEntryMagic[1];
    bytes[at + 2] = static_cast<std::uint8_t>(k);
    bytes[at + 3] = 0;
    // Each entry record carries its own offset in the image, after its magic, its number and a
    // zero byte.
    putWord(bytes, at + 4, static_cast<std::uint16_t>(at));
  }
  for (std::size_t i = 0; i < description.parameters.size(); ++i) {
    putWord(bytes, kParameterBlockOffset + 2 * i, description.parameters[i]);
  }
  // The loader refuses an image with a word out of range; never pack one.
  for (const image::WordRange& range : image::kWordRanges) {
    if (!image::wordInRange(range, bytes.data(), kParameterBlockOffset)) {
      // The value is read back for the message alone. A range's offset counts from the parameter
      // block or from the start of the image, depending on inParameterBlock.
      const std::uint16_t value =
          image::readWord(bytes.data() + range.offset + (range.inParameterBlock ? kParameterBlockOffset : 0));
      throw std::runtime_error(std::string("the ") + range.name + " " + std::to_string(value) + " is outside " +
                               std::to_string(range.min) + ".." + std::to_string(range.max));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> packDataFile(const std::array<std::uint16_t, 7>& offsets,
                                       const std::vector<std::uint8_t>& plainImage) {
  std::vector<std::uint8_t> file(image::kHeaderBytes + plainImage.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    file[2 * i] = static_cast<std::uint8_t>(offsets[i] & 0xFF);
    file[2 * i + 1] = static_cast<std::uint8_t>(offsets[i] >> 8);
  }
  // The image is copied in plain and then scrambled in place; the header in front of it stays
  // readable.
  std::copy(plainImage.begin(), plainImage.end(), file.begin() + image::kHeaderBytes);
  std::uint8_t* scrambled = file.data() + image::kHeaderBytes;
  // Only whole words up to the size limit are scrambled. An image of 101 bytes has 50 words, and
  // its last byte stays as copied.
  const auto words = static_cast<std::uint32_t>(std::min(plainImage.size(), image::kMaxImageBytes) / 2);
  for (std::uint32_t k = 0; k < words; ++k) {
    // scrambleWord takes the word's index and the total count, so words has to be settled before
    // the loop starts.
    const std::uint16_t stored = image::scrambleWord(image::readWord(scrambled + 2 * k), k, words);
    scrambled[2 * k] = static_cast<std::uint8_t>(stored & 0xFF);
    scrambled[2 * k + 1] = static_cast<std::uint8_t>(stored >> 8);
  }
  return file;
}

}  // namespace quill::tools
