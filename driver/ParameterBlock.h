// The ten words the driver shares with the magazine, inside the driver image.
//
// Both sides touch each word whole, without a lock: the magazine's thread
// writes the set-up words and the master volume and reads the levels; the
// driver reads the set-up at driverInit, the volume on the audio thread for
// every buffer, and writes the levels there. Every access here is one 16-bit
// atomic load or store, so neither side ever sees half of an update.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill::driver {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the parameter words are little-endian in memory");

// Word numbers inside the block.
inline constexpr std::size_t kFirstSetupWord = 0;
inline constexpr std::size_t kSetupWordCount = 5;
inline constexpr std::size_t kMasterVolumeWord = 5;
inline constexpr std::size_t kFirstLevelWord = 6;
inline constexpr std::size_t kLevelCount = 4;
inline constexpr int kFullVolume = 64;
inline constexpr int kFullLevel = 64;

// A view of the block at a 2-byte aligned address.
class ParameterBlock {
 public:
  ParameterBlock() = default;
  explicit ParameterBlock(std::uint8_t* firstByte) : words_(reinterpret_cast<std::uint16_t*>(firstByte)) {}

  bool valid() const { return words_ != nullptr; }
  std::uint16_t load(std::size_t word) const { return __atomic_load_n(words_ + word, __ATOMIC_ACQUIRE); }
  void store(std::size_t word, std::uint16_t value) const { __atomic_store_n(words_ + word, value, __ATOMIC_RELEASE); }

 private:
  std::uint16_t* words_ = nullptr;
};

}  // namespace quill::driver
