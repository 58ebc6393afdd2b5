// The colour and picture machinery: the palette load, the snapshot of colour
// registers 0..63, the 26-step fade, the single-pixel write and the
// full-screen pictures.
#pragma once

#include <cstdint>

#include "issue/Pictures.h"

namespace quill {

class Pc;

inline constexpr int kFadeSteps = 26;
inline constexpr int kFadeStepMs = 20;

// The value a fade writes for component `value` at scale k/25, rounded to
// the nearest integer (never halfway).
constexpr std::uint8_t fadeComponent(std::uint8_t value, int k) {
  return static_cast<std::uint8_t>((2 * value * k + 25) / 50);
}

// Loads DAC registers 0..255 in one block write.
void setPalette(Pc& pc, const Palette& palette);
// Reads DAC registers 0..63 in one block read.
void readPaletteBlock(Pc& pc, PaletteSnapshot& snapshot);
// Fades registers 0..63 out (to black) or in (from black) over 26 steps of
// 20 ms, one block write a step. Works on its own copy of the snapshot.
void fadePalette(Pc& pc, PaletteSnapshot snapshot, bool fadeOut);
// Stores colour at frame-buffer offset (y * 320 + x) mod 65536, when that
// offset is below 64000. No clipping of x or y.
void putPixel(Pc& pc, std::int16_t x, std::int16_t y, std::uint8_t colour);
// Copies the picture's 64000 bytes to the frame buffer.
void showImage(Pc& pc, const FullScreenImage& image);

}  // namespace quill
