// PNG files of the host's pictures: indexed-colour images (a mode 13h screen
// with the DAC as its palette) and RGB images (a rendered text screen), and
// reading either back, so tests can check both the palette index and the
// colour of every pixel. Written with libpng; the output holds no time stamp
// or other chunk that could differ between runs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "host/present/VgaRenderer.h"

namespace quill {

// An 8-bit indexed picture: one palette index per pixel, row-major, and up to
// 256 palette colours of 8-bit (r, g, b).
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::array<std::uint8_t, 3>> palette;
};

// A PNG file read back: indexed files give indices and palette, RGB files
// give pixels (0x00RRGGBB). For an indexed file `rgb` also holds each pixel's
// colour through the palette.
struct PngPicture {
  bool indexed = false;
  IndexedImage indexedImage;  // when indexed
  RgbImage rgb;               // always
};

struct PngError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether a write may replace a file of that name. NewFileOnly creates the
// file exclusively, throwing PngFileExists when the name is taken, and
// removes what it wrote when the write fails.
enum class PngWrite { Replace, NewFileOnly };
struct PngFileExists : PngError {
  using PngError::PngError;
};

// Throw PngError when the file cannot be written or read.
void writeIndexedPng(const std::filesystem::path& file, const IndexedImage& image, PngWrite mode = PngWrite::Replace);
void writeRgbPng(const std::filesystem::path& file, const RgbImage& image, PngWrite mode = PngWrite::Replace);
PngPicture readPng(const std::filesystem::path& file);

}  // namespace quill
