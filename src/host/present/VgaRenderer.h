// Turns VGA memory and the DAC into pixels, as the adapter's output stage does.
//
// Mode 13h: 320x200, each byte a DAC index. Text mode 03h: 720x400, 80x25 cells
// of 9x16 dots from the 8x16 ROM font, the 9th column repeating the 8th for the
// line-drawing codes C0h..DFh, attribute bit 7 blinking, the underline cursor
// blinking in phase with it. The mouse pointer is drawn over the result when
// asked, never into video memory.
#pragma once

#include <cstdint>
#include <vector>

#include "host/VgaState.h"

namespace quill {

// Pixels as 0x00RRGGBB, row-major, top row first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Where the display is in its blink cycle.
struct BlinkPhase {
  bool blinkOn = true;   // blinking characters show their foreground
  bool cursorOn = true;  // the text cursor is drawn
};

// The VGA's frame: 900 dots x 449 lines at 28.322 MHz, about 70.09 Hz.
inline constexpr std::uint64_t kVgaFrameIntervalUs = 14'268;

// The blink phase at a time since the program started, from the 70.09 Hz
// frame count: both toggle every 16 frames.
BlinkPhase blinkPhaseAt(std::uint64_t timeUs);

// The 8-bit value of a 6-bit DAC component.
constexpr std::uint8_t dacTo8Bit(std::uint8_t value6) {
  return static_cast<std::uint8_t>(((value6 & 63) << 2) | ((value6 & 63) >> 4));
}

// Picture rows top..bottom-1; empty when bottom <= top.
struct RowSpan {
  int top = 0;
  int bottom = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// Renders the current mode: 320x200 in mode 13h, 720x400 in text mode.
// withPointer draws the mouse pointer when the driver shows it.
void renderScreen(const VgaState& vga, BlinkPhase phase, bool withPointer, RgbImage& out);
// Renders only the picture rows in `rows` (in text mode, the whole character
// rows they touch), leaving the others as they are, unless `out` is not yet
// of the mode's size: then all of it.
void renderScreenRows(const VgaState& vga, BlinkPhase phase, bool withPointer, RowSpan rows, RgbImage& out);

}  // namespace quill
