// Snaps of the screen for the headless runner: the picture as a PNG, and in
// text mode the characters and attributes as text files, so a test can read
// back exactly what the screen holds. The mouse pointer is never in a snap.
//
//   mode 13h:  NAME.png   320x200 indexed, its palette the DAC (8-bit values)
//   text mode: NAME.png   720x400 RGB, as the adapter shows it at that moment
//              NAME.txt   25 lines of 80 characters, UTF-8
//              NAME.attr  25 lines of 80 attributes, two lower-case hex digits each
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/VgaState.h"
#include "host/snapshot/Png.h"

namespace quill {

// Page 0 of the text screen, one line per row, each ending in '\n'.
std::string textScreenCharacters(const VgaState& screen);
std::string textScreenAttributes(const VgaState& screen);

// The mode 13h frame buffer with the DAC as palette (all 256 registers).
IndexedImage graphicsScreenImage(const VgaState& screen);

// The picture of a snap: in mode 13h the frame buffer with the DAC as
// palette, in text mode the screen rendered as it shows at timeUs. Throws
// PngError when the file cannot be written.
void writeScreenPng(const std::filesystem::path& file, const VgaState& screen, std::uint64_t timeUs,
                    PngWrite mode = PngWrite::Replace);

// Writes the snap files of the screen as it shows at timeUs (which sets the
// blink phase) into `folder`. Throws on a file that cannot be written.
void writeSnapshot(const std::filesystem::path& folder, std::string_view name, const VgaState& screen,
                   std::uint64_t timeUs);

}  // namespace quill
