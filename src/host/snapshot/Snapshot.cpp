/*
 * Turns the emulated VGA state into files on disk. writeSnapshot first has writeScreenPng make the
 * picture, which branches on the video mode: graphics memory is stored as palette indices, while
 * text is rendered to RGB. In text mode two more files follow, taken from the character and
 * attribute bytes of the same cells.
 */
#include "host/snapshot/Snapshot.h"

#include <fstream>
#include <stdexcept>

#include "host/Cp437.h"
#include "host/present/VgaRenderer.h"

namespace quill {
namespace {

void writeTextFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so the check below also catches a failure that shows up only then.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::filesystem::path snapFile(const std::filesystem::path& folder, std::string_view name, std::string_view extension) {
  return folder / (std::string(name) + std::string(extension));
}

}  // namespace

std::string textScreenCharacters(const VgaState& screen) {
  std::string text;
  for (int row = 0; row < kTextRows; ++row) {
    std::string codes;
    for (int column = 0; column < kTextColumns; ++column) {
      // A cell is two bytes, the character and then its attribute. With 80 columns, row 1 column 2
      // is cell 82, so its character is byte 164 and its attribute byte 165.
      codes.push_back(static_cast<char>(screen.textMemory[(row * kTextColumns + column) * 2]));
    }
    text += pcScreenToUtf8(codes);
    text += '\n';
  }
  return text;
}

std::string textScreenAttributes(const VgaState& screen) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::uint8_t attribute = screen.textMemory[(row * kTextColumns + column) * 2 + 1];
      // The high half goes first, so attribute 0x1F reads "1f".
      text += kHexDigits[attribute >> 4];
      text += kHexDigits[attribute & 15];
    }
    text += '\n';
  }
  return text;
}

IndexedImage graphicsScreenImage(const VgaState& screen) {
  IndexedImage image;
  image.width = kGraphicsWidth;
  image.height = kGraphicsHeight;
  image.indices.assign(screen.graphicsMemory.begin(), screen.graphicsMemory.begin() + kGraphicsWidth * kGraphicsHeight);
  for (std::size_t i = 0; i < 256; ++i) {
    image.palette.push_back(
        {dacTo8Bit(screen.dac[3 * i]), dacTo8Bit(screen.dac[3 * i + 1]), dacTo8Bit(screen.dac[3 * i + 2])});
  }
  return image;
}

void writeScreenPng(const std::filesystem::path& file, const VgaState& screen, std::uint64_t timeUs, PngWrite mode) {
  if (screen.mode == kModeGraphics) {
    writeIndexedPng(file, graphicsScreenImage(screen), mode);
    return;
  }
  RgbImage picture;
  // The time matters only on this path, where it picks the blink phase; a graphics picture ignores
  // it.
  renderScreen(screen, blinkPhaseAt(timeUs), /*withPointer=*/false, picture);
  writeRgbPng(file, picture, mode);
}

void writeSnapshot(const std::filesystem::path& folder, std::string_view name, const VgaState& screen,
                   std::uint64_t timeUs) {
  writeScreenPng(snapFile(folder, name, ".png"), screen, timeUs);
  if (screen.mode == kModeGraphics) return;
  writeTextFile(snapFile(folder, name, ".txt"), textScreenCharacters(screen));
  writeTextFile(snapFile(folder, name, ".attr"), textScreenAttributes(screen));
}

}  // namespace quill
