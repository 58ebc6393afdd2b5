// Finding the image from a called entry: the entry record's own offset leads
// back to the image's start, where the settings record says where the
// parameter block lies and how the driver is to play.
#include "driver/DriverImage.h"

#include <cstddef>
#include <cstring>

#include "driver/ImageFormat.h"

namespace quill::driver {
namespace {

namespace image = driver_image;

bool hasMagic(const std::uint8_t* bytes, const std::uint8_t* magic, std::size_t size) {
  return std::memcmp(bytes, magic, size) == 0;
}

}  // namespace

std::optional<EntryCall> readEntryCall(std::uint8_t* entryRecord) {
  if (entryRecord == nullptr) return std::nullopt;
  const std::uint8_t* record = entryRecord;
  // The entry number is checked against kEntryCount here, which is what makes the later cast to
  // Entry valid.
  if (!hasMagic(record, image::kEntryMagic.data(), image::kEntryMagic.size()) || record[3] != 0 ||
      record[2] >= image::kEntryCount) {
    return std::nullopt;
  }
  // The offset counts from the image's first byte, so one below 16 would put the entry inside the
  // settings record.
  const std::size_t entryOffset = image::readWord(record + 4);
  if (entryOffset < image::kSettingsBytes) return std::nullopt;

  // A record that gives its offset as 288 has its image starting 288 bytes before it.
  std::uint8_t* base = entryRecord - entryOffset;
  using Field = image::SettingsOffsets;
  if (!hasMagic(base + Field::magic, image::kSettingsMagic.data(), image::kSettingsMagic.size())) {
    return std::nullopt;
  }
  const std::size_t imageBytes = image::readWord(base + Field::imageBytes);
  const std::size_t parameterOffset = image::readWord(base + Field::parameterBlock);
  std::uint8_t* parameters = base + parameterOffset;
  // Both records must end within the length the image gives for itself: at 1000 bytes, a parameter
  // block offset of 980 just fits, since 980 + 20 = 1000. The address must be even because
  // ParameterBlock reads and writes whole 16-bit words atomically.
  if (imageBytes > image::kMaxImageBytes || entryOffset + image::kEntryRecordBytes > imageBytes ||
      parameterOffset < image::kSettingsBytes || parameterOffset + image::kParameterBlockBytes > imageBytes ||
      reinterpret_cast<std::uintptr_t>(parameters) % 2 != 0 || !image::settingsInRange(base)) {
    return std::nullopt;
  }

  EntryCall call;
  call.entry = static_cast<Entry>(record[2]);
  call.settings.cardRateHz = image::readWord(base + Field::cardRateHz);
  call.settings.stereoSeparationPercent = image::readWord(base + Field::stereoSeparation);
  call.settings.levelWindowFrames = image::readWord(base + Field::levelWindowFrames);
  // This is a view into the image, not a copy, so levels stored through it land in the words the
  // magazine reads.
  call.parameters = ParameterBlock(parameters);
  return call;
}

}  // namespace quill::driver
