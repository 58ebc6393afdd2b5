// The magazine's side of the sound driver: loading its image from the data
// file into one 40000-byte heap block, unscrambling and checking it, calling
// its six entries and reading and writing its ten parameter words.
//
// Every operation does nothing (or returns 0) while no driver is loaded;
// entries 3..5 also only while the last module load succeeded.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quill {

class Pc;

// Run-time error for a data file whose image is not a valid driver image.
inline constexpr int kRuntimeInvalidDriverImage = 209;

struct SoundDriver {
  std::uint8_t* driverImage = nullptr;  // the 40000-byte block
  bool driverLoaded = false;
  std::uint16_t bytesRead = 0;
  std::array<std::uint16_t, 6> entryOffsets{};
  std::uint16_t parameterBlockOffset = 0;
  std::uint16_t driverErrorCode = 0;
  // A length byte, then the module name and a NUL.
  std::array<std::uint8_t, 256> moduleNameBuffer{};
  bool shutdownRegistered = false;
};

// Unscrambles the first `words` words of the image in place.
void unscrambleDriverImage(std::uint8_t* image, std::uint32_t words);

void driverLoad(Pc& pc, SoundDriver& driver, std::string_view fileName);
void driverFree(Pc& pc, SoundDriver& driver);
void driverSetup(Pc& pc, SoundDriver& driver, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d,
                 std::uint16_t e);
void driverSetVolume(Pc& pc, SoundDriver& driver, std::uint16_t volume);
// No trace: the meters read it on every pass of their loops.
std::uint16_t driverChannelLevel(SoundDriver& driver, std::uint16_t channel);
void driverNoSpeaker(Pc& pc, SoundDriver& driver);
void driverInit(Pc& pc, SoundDriver& driver);
std::uint16_t driverLoadModule(Pc& pc, SoundDriver& driver, std::string_view moduleName);
void driverPlay(Pc& pc, SoundDriver& driver);
void driverStop(Pc& pc, SoundDriver& driver);
void driverClose(Pc& pc, SoundDriver& driver);

}  // namespace quill
