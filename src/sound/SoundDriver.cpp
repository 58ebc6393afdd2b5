/*
 * Loads a driver image from a file and plays music by far calls to entry points inside it. The
 * file holds the entry offsets, the offset of a parameter block, then the scrambled image;
 * driverLoad unscrambles and checks it, and the image is used only once driverLoaded is set.
 * Parameter words 0 to 4 take the set-up values, word 5 the volume, and words 6 to 9 give the
 * channel levels. The order is load, set-up, init, module, play, then stop, close and free, which
 * a shutdown action carries out if still due.
 */
#include "sound/SoundDriver.h"

#include <cstring>

#include "driver/ImageFormat.h"
#include "platform/Pc.h"

namespace quill {
namespace {

namespace image = driver_image;

constexpr int kRuntimeShortRead = 100;
// With the length byte in front and the NUL behind, 254 characters make 256 bytes.
constexpr std::size_t kMaxModuleNameChars = 254;

// The values index entryOffsets, which is filled in file order, so their order must match the
// file's header.
enum Entry { kNoSpeaker = 0, kInit = 1, kLoadModule = 2, kPlay = 3, kStop = 4, kClose = 5 };

// A parameter word, read and written whole: the driver's audio work shares them.
std::uint16_t* parameterWord(SoundDriver& driver, std::size_t index) {
  // Word 5, the volume, lies 10 bytes into the block. isValidImage insists on an even block offset
  // for these word accesses.
  return reinterpret_cast<std::uint16_t*>(driver.driverImage + driver.parameterBlockOffset + 2 * index);
}
void storeParameter(SoundDriver& driver, std::size_t index, std::uint16_t value) {
  __atomic_store_n(parameterWord(driver, index), value, __ATOMIC_RELEASE);
}
std::uint16_t loadParameter(SoundDriver& driver, std::size_t index) {
  return __atomic_load_n(parameterWord(driver, index), __ATOMIC_ACQUIRE);
}

// The register copy is returned after the call, so that a caller can read the carry flag and ax
// from it.
CpuRegisters callEntry(Pc& pc, SoundDriver& driver, int entry, CpuRegisters registers = {}) {
  pc.farCall(driver.driverImage + driver.entryOffsets[static_cast<std::size_t>(entry)], registers);
  return registers;
}

// Whether what was read is an image our driver can run: its settings record
// whole and every ranged word in range, every entry's record and the
// parameter block inside the bytes read, the block on a word boundary.
bool isValidImage(const SoundDriver& driver) {
  const std::uint8_t* bytes = driver.driverImage;
  const std::size_t count = driver.bytesRead;
  // The size comes first, because the checks below read inside the settings record.
  if (count < image::kSettingsBytes) return false;
  if (std::memcmp(bytes, image::kSettingsMagic.data(), image::kSettingsMagic.size()) != 0) return false;
  if (image::readWord(bytes + image::SettingsOffsets::imageBytes) != count) return false;
  const std::size_t block = driver.parameterBlockOffset;
  // block > count has to be tested before the subtraction, which is unsigned: with count 400 and
  // block 500 it would wrap to a huge number and pass.
  if (block % 2 != 0 || block > count || count - block < image::kParameterBlockBytes) return false;
  // The block's offset stands both in the file header and in the image, and the two must agree.
  if (image::readWord(bytes + image::SettingsOffsets::parameterBlock) != block) return false;
  if (block < image::kSettingsBytes || !image::settingsInRange(bytes) ||
      !image::initialParametersInRange(bytes, block)) {
    return false;
  }
  for (int k = 0; k < image::kEntryCount; ++k) {
    if (!image::isEntryRecord(bytes, count, driver.entryOffsets[static_cast<std::size_t>(k)], k)) return false;
  }
  return true;
}

// One fixed-size header word; a short read counts as error 100.
std::uint16_t readHeaderWord(Pc& pc, DataFile file, std::uint16_t& lastError) {
  // Zeroed so that a failed read yields defined bytes. The error only goes into lastError, and
  // reading continues; driverLoad acts on it once the file is closed.
  std::uint8_t bytes[2] = {0, 0};
  const ReadResult read = pc.readBytes(file, bytes, 2);
  if (read.dosError != 0) {
    lastError = read.dosError;
  } else if (read.count < 2) {
    lastError = kRuntimeShortRead;
  }
  return image::readWord(bytes);
}

}  // namespace

// Works in place and writes the low byte first, so 0x1234 becomes 34 12. The result for a word
// depends on its index and on the total, so the count must cover the whole image. An odd last byte
// stays as read: 2001 bytes are 1000 words.
void unscrambleDriverImage(std::uint8_t* bytes, std::uint32_t words) {
  for (std::uint32_t k = 0; k < words; ++k) {
    const std::uint16_t stored = image::readWord(bytes + 2 * k);
    const std::uint16_t plain = image::unscrambleWord(stored, k, words);
    bytes[2 * k] = static_cast<std::uint8_t>(plain & 0xFF);
    bytes[2 * k + 1] = static_cast<std::uint8_t>(plain >> 8);
  }
}

void driverLoad(Pc& pc, SoundDriver& driver, std::string_view fileName) {
  pc.trace().call("driverLoad", {fileName});
  if (driver.driverLoaded) return;
  driver.driverImage = pc.allocateBlock(image::kMaxImageBytes);
  std::uint16_t openError = 0;
  const DataFile file = pc.openDataFile(fileName, openError);
  if (openError != 0) pc.stopWithRuntimeError(openError);

  std::uint16_t lastError = 0;
  for (std::uint16_t& offset : driver.entryOffsets) offset = readHeaderWord(pc, file, lastError);
  driver.parameterBlockOffset = readHeaderWord(pc, file, lastError);
  // Asks for the largest size allowed, so a smaller count is normal here and no error;
  // isValidImage compares it with the size the image states.
  const ReadResult image = pc.readBytes(file, driver.driverImage, image::kMaxImageBytes);
  if (image.dosError != 0) lastError = image.dosError;
  driver.bytesRead = image.count;
  unscrambleDriverImage(driver.driverImage, driver.bytesRead / 2u);
  if (const std::uint16_t closeError = pc.closeDataFile(file); closeError != 0) lastError = closeError;
  // A later error replaces an earlier one, so the last one is reported.
  if (lastError != 0) pc.stopWithRuntimeError(lastError);
  // Nothing of an image that is not our driver's may run: the set-up writes
  // and the entries would land wherever its offsets point.
  if (!isValidImage(driver)) pc.stopWithRuntimeError(kRuntimeInvalidDriverImage);
  // Set only after the checks, since the entry calls and parameter stores rely on this flag alone.
  driver.driverLoaded = true;
}

void driverFree(Pc& pc, SoundDriver& driver) {
  pc.trace().call("driverFree", {});
  if (!driver.driverLoaded) return;
  pc.freeBlock(driver.driverImage);
  driver.driverImage = nullptr;
  // Makes a second free harmless and turns later stop and close calls into mere trace entries.
  driver.driverLoaded = false;
}

void driverSetup(Pc& pc, SoundDriver& driver, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d,
                 std::uint16_t e) {
  pc.trace().call("driverSetup", {a, b, c, d, e});
  if (!driver.driverLoaded) return;
  const std::uint16_t words[] = {a, b, c, d, e};
  for (std::size_t i = 0; i < 5; ++i) storeParameter(driver, i, words[i]);
}

void driverSetVolume(Pc& pc, SoundDriver& driver, std::uint16_t volume) {
  pc.trace().call("driverSetVolume", {volume});
  if (driver.driverLoaded) storeParameter(driver, 5, volume);
}

std::uint16_t driverChannelLevel(SoundDriver& driver, std::uint16_t channel) {
  if (!driver.driverLoaded || channel < 1 || channel > 4) return 0;
  // Channel 1 is word 6 and channel 4 word 9, right behind the volume.
  return loadParameter(driver, 5u + channel);
}

void driverNoSpeaker(Pc& pc, SoundDriver& driver) {
  pc.trace().call("driverNoSpeaker", {});
  if (driver.driverLoaded) callEntry(pc, driver, kNoSpeaker);
}

void driverInit(Pc& pc, SoundDriver& driver) {
  pc.trace().call("driverInit", {});
  if (driver.driverLoaded) callEntry(pc, driver, kInit);
}

std::uint16_t driverLoadModule(Pc& pc, SoundDriver& driver, std::string_view moduleName) {
  // Cleared first, because an error left from an earlier load would keep play, stop and close from
  // reaching the driver.
  driver.driverErrorCode = 0;
  if (driver.driverLoaded) {
    // A name that would not fit with its NUL is refused like a missing module.
    if (moduleName.size() > kMaxModuleNameChars) {
      // 2 is the DOS code for a file not found.
      driver.driverErrorCode = 2;
    } else {
      // Stored as length, characters, NUL: "Music.mod" becomes 9, its nine characters, 0.
      driver.moduleNameBuffer[0] = static_cast<std::uint8_t>(moduleName.size());
      std::memcpy(driver.moduleNameBuffer.data() + 1, moduleName.data(), moduleName.size());
      driver.moduleNameBuffer[1 + moduleName.size()] = 0;
      CpuRegisters registers;
      registers.dataSegment = driver.moduleNameBuffer.data();
      // Offset 1 steps over the length byte to the NUL-terminated name.
      registers.dx = 1;
      registers = callEntry(pc, driver, kLoadModule, registers);
      // ax holds an error code only when carry is set.
      if (registers.carry) driver.driverErrorCode = registers.ax;
    }
  }
  pc.trace().call("driverLoadModule", {moduleName}, static_cast<int>(driver.driverErrorCode));
  return driver.driverErrorCode;
}

void driverPlay(Pc& pc, SoundDriver& driver) {
  pc.trace().call("driverPlay", {});
  if (!driver.driverLoaded || driver.driverErrorCode != 0) return;
  callEntry(pc, driver, kPlay);
  // The flag keeps a second play from registering the action twice.
  if (!driver.shutdownRegistered) {
    driver.shutdownRegistered = true;
    // The action holds references, so pc and driver must outlive it. After a quick exit or the
    // farewell the driver is already freed, and it does nothing.
    pc.addShutdownAction([&pc, &driver] {
      if (!driver.driverLoaded) return;
      driverStop(pc, driver);
      driverClose(pc, driver);
      driverFree(pc, driver);
    });
  }
}

void driverStop(Pc& pc, SoundDriver& driver) {
  pc.trace().call("driverStop", {});
  // After a failed module load driverPlay starts nothing, so there is nothing to stop.
  if (driver.driverLoaded && driver.driverErrorCode == 0) callEntry(pc, driver, kStop);
}

void driverClose(Pc& pc, SoundDriver& driver) {
  pc.trace().call("driverClose", {});
  if (driver.driverLoaded && driver.driverErrorCode == 0) callEntry(pc, driver, kClose);
}

}  // namespace quill
