// How a far call finds its way around the driver image: from the entry record
// at the called address to the image's start, its settings record and its
// parameter block (layout in driver/ImageFormat.h). Everything is checked, so
// a call into bytes that are not a driver image is recognised and refused.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/ParameterBlock.h"

namespace quill::driver {

// Entry numbers, as the entry records name them.
enum class Entry : std::uint8_t { NoSpeaker = 0, Init = 1, LoadModule = 2, Play = 3, Stop = 4, Close = 5 };

// The settings record, as the driver uses it (ranges in driver_image::kWordRanges).
struct DriverSettings {
  int cardRateHz = 44100;            // 8000..48000
  int stereoSeparationPercent = 70;  // 0..100
  int levelWindowFrames = 512;       // 1..65535
};

struct EntryCall {
  Entry entry = Entry::NoSpeaker;
  DriverSettings settings;
  ParameterBlock parameters;
};

// Reads the entry record at `entryRecord` and the image it belongs to; empty
// when the bytes there are not a valid entry of a valid image.
std::optional<EntryCall> readEntryCall(std::uint8_t* entryRecord);

}  // namespace quill::driver
