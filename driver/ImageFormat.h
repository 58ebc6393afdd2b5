// The layout of the sound driver's image, as QUILLDAT.DAT carries it: the
// contract between the driver, the tool that packs the data file and the
// loader that checks an image before anything runs it.
//
// Data file: a 14-byte header of seven little-endian offsets (entries 0..5,
// then the parameter block), counted from the first image byte, then the
// image, scrambled word by word (see scrambleWord/unscrambleWord).
//
// Image (all words little-endian):
//   0   settings record  kSettingsBytes bytes, starting with "QSND"
//   ..  entry records    kEntryRecordBytes each, one at each entry offset
//   ..  parameter block  10 words: setup 0..4, master volume, levels 1..4
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quill::driver_image {

inline constexpr std::size_t kHeaderBytes = 14;
inline constexpr std::size_t kMaxImageBytes = 40000;
inline constexpr int kEntryCount = 6;
inline constexpr std::size_t kParameterWords = 10;
inline constexpr std::size_t kParameterBlockBytes = 2 * kParameterWords;

// Shared by the packer and the loader.
inline constexpr std::uint16_t kScrambleConstant = 0xB7C3;

// The packer's word for plain word `plain` at index k of n.
constexpr std::uint16_t scrambleWord(std::uint16_t plain, std::uint32_t k, std::uint32_t n) {
  const auto mixed = static_cast<std::uint16_t>(plain ^ static_cast<std::uint16_t>(n - k) ^ kScrambleConstant);
  return static_cast<std::uint16_t>((mixed << 7) | (mixed >> 9));
}

// The loader's inverse: rotate right by 7, then the same XOR terms.
constexpr std::uint16_t unscrambleWord(std::uint16_t stored, std::uint32_t k, std::uint32_t n) {
  const auto rotated = static_cast<std::uint16_t>((stored >> 7) | (stored << 9));
  return static_cast<std::uint16_t>(rotated ^ static_cast<std::uint16_t>(n - k) ^ kScrambleConstant);
}

// Settings record at image offset 0.
inline constexpr std::array<std::uint8_t, 4> kSettingsMagic = {'Q', 'S', 'N', 'D'};
inline constexpr std::size_t kSettingsBytes = 16;
struct SettingsOffsets {
  static constexpr std::size_t magic = 0;               // "QSND"
  static constexpr std::size_t version = 4;             // 1
  static constexpr std::size_t imageBytes = 6;          // the length the image was packed at
  static constexpr std::size_t parameterBlock = 8;      // where the driver finds its ten words
  static constexpr std::size_t cardRateHz = 10;         // sound card mixing rate
  static constexpr std::size_t stereoSeparation = 12;   // 0..100 percent
  static constexpr std::size_t levelWindowFrames = 14;  // sample frames a level looks at
};
inline constexpr std::uint16_t kFormatVersion = 1;

// Every ranged word of the image, in one table: an image with any of them
// outside its range is not a driver image. The parameter block's words are
// checked as loaded; the driver checks the settings record at every call. The settings record's magic, image
// length and parameter block offset are checked against the bytes read; the
// five set-up words may hold anything (the driver decodes them at its init).
struct WordRange {
  const char* name;
  bool inParameterBlock;  // offset counted from the parameter block, else from the image
  std::size_t offset;
  std::uint16_t min;
  std::uint16_t max;
};
inline constexpr std::uint16_t kMinCardRateHz = 8000;   // the card output converts 8000..48000 Hz
inline constexpr std::uint16_t kMaxCardRateHz = 48000;  //   to the device's rate
inline constexpr std::uint16_t kMaxVolume = 64;         // the master volume's and the levels' full scale
inline constexpr std::array<WordRange, 9> kWordRanges = {{
    {"version", false, SettingsOffsets::version, kFormatVersion, kFormatVersion},
    {"card rate, Hz", false, SettingsOffsets::cardRateHz, kMinCardRateHz, kMaxCardRateHz},
    {"stereo separation, percent", false, SettingsOffsets::stereoSeparation, 0, 100},
    {"level window, sample frames", false, SettingsOffsets::levelWindowFrames, 1, 0xFFFF},
    {"initial master volume", true, 2 * 5, 0, kMaxVolume},
    {"initial level 1", true, 2 * 6, 0, kMaxVolume},
    {"initial level 2", true, 2 * 7, 0, kMaxVolume},
    {"initial level 3", true, 2 * 8, 0, kMaxVolume},
    {"initial level 4", true, 2 * 9, 0, kMaxVolume},
}};

// Entry record at each entry offset: "QE", the entry's number, 0, and the
// record's own offset in the image (so the code finds its image from it).
inline constexpr std::size_t kEntryRecordBytes = 6;
inline constexpr std::array<std::uint8_t, 2> kEntryMagic = {'Q', 'E'};

constexpr std::uint16_t readWord(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

constexpr bool wordInRange(const WordRange& range, const std::uint8_t* image, std::size_t parameterBlock) {
  const std::uint16_t value = readWord(image + range.offset + (range.inParameterBlock ? parameterBlock : 0));
  return value >= range.min && value <= range.max;
}

// True when every word of the settings record in kWordRanges lies in its range.
constexpr bool settingsInRange(const std::uint8_t* image) {
  for (const WordRange& range : kWordRanges) {
    if (!range.inParameterBlock && !wordInRange(range, image, 0)) return false;
  }
  return true;
}

// True when the parameter block's ranged words do, as the image carries them
// (once loaded, the magazine and the driver write them).
constexpr bool initialParametersInRange(const std::uint8_t* image, std::size_t parameterBlock) {
  for (const WordRange& range : kWordRanges) {
    if (range.inParameterBlock && !wordInRange(range, image, parameterBlock)) return false;
  }
  return true;
}

// True when `image` (count bytes read) holds an entry record for entry k at
// `offset`, past the settings record and entirely inside the bytes read.
constexpr bool isEntryRecord(const std::uint8_t* image, std::size_t count, std::size_t offset, int k) {
  if (offset < kSettingsBytes || offset > count || count - offset < kEntryRecordBytes) return false;
  const std::uint8_t* record = image + offset;
  return record[0] == kEntryMagic[0] && record[1] == kEntryMagic[1] && record[2] == k && record[3] == 0 &&
         readWord(record + 4) == offset;
}

}  // namespace quill::driver_image
