// The VGA's output stage: VGA memory and the DAC as the monitor shows them.
//
// Provides: mode 13h (each byte of A000h a DAC index, 320x200) and colour text
// mode 03h (page 0 of B800h, 80x25 cells of 9x16 dots from the 8x16 ROM font,
// line-graphics 9th column, blink attribute, the hardware cursor), with the
// text colours through the mode's attribute palette. The mouse driver's
// pointer is drawn over the result the way the driver would draw it: the
// default arrow's screen and cursor masks in mode 13h, the text pointer's
// AND/XOR masks on its cell in text mode.
// Leaves out: other modes and display pages, bright backgrounds (blink
// disabled), the underline attribute (off the cell in colour text), panning,
// split screens, a PEL mask other than FFh.
#include "host/present/VgaRenderer.h"

#include <algorithm>
#include <array>

#include "host/RomFont.h"

namespace quill {
namespace {

// Mode 03h: the 28.322 MHz dot clock over 900 dots x 449 lines per frame
// (about 70.09 Hz; mode 13h's 25.175 MHz over 800 x 449 gives the same rate).
constexpr std::uint64_t kDotClockHz = 28'322'000;
constexpr std::uint64_t kDotsPerFrame = 900 * 449;
// Blinking characters and the cursor toggle every this many frames.
constexpr std::uint64_t kBlinkToggleFrames = 16;

constexpr int kFontHeight = 16;
constexpr int kTextWidth = kTextColumns * kTextCellWidth;  // 720
constexpr int kTextHeight = kTextRows * kTextCellHeight;   // 400

// Line-graphics codes, whose 8th dot is repeated in the 9th column.
constexpr std::uint8_t kFirstLineGraphicsCode = 0xC0;
constexpr std::uint8_t kLastLineGraphicsCode = 0xDF;

// CRTC cursor start register: bit 5 turns the cursor off; bits 0..4 a line.
constexpr std::uint8_t kCursorOffBit = 0x20;
constexpr std::uint8_t kCursorLineMask = 0x1F;

// The mouse driver's default graphics pointer: 16x16, bit 15 leftmost, hot
// spot (0, 0). A pixel becomes (screen bit ? old : 0) XOR (cursor bit ? 0Fh : 0).
constexpr int kPointerSize = 16;
constexpr std::array<std::uint16_t, kPointerSize> kPointerScreenMask = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                                                        0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x00FF,
                                                                        0x30FF, 0xF87F, 0xF87F, 0xFCFF};
constexpr std::array<std::uint16_t, kPointerSize> kPointerCursorMask = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                                                        0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
                                                                        0x0600, 0x0300, 0x0300, 0x0000};
constexpr std::uint8_t kPointerColour = 0x0F;

// The driver's text pointer, applied to the (attribute << 8 | character) word
// of the cell under it.
constexpr std::uint16_t kTextPointerAndMask = 0x77FF;
constexpr std::uint16_t kTextPointerXorMask = 0x7700;
// The driver's virtual screen is 640x200 in both modes; a text cell is 8x8 of it.
constexpr int kPointerUnitsPerTextCell = 8;

std::uint32_t dacColour(const VgaState& vga, int index) {
  const std::uint8_t* rgb = &vga.dac[static_cast<std::size_t>(index) * 3];
  return static_cast<std::uint32_t>(dacTo8Bit(rgb[0])) << 16 | static_cast<std::uint32_t>(dacTo8Bit(rgb[1])) << 8 |
         dacTo8Bit(rgb[2]);
}

// Sizes `out` for the mode; the rows to render are all of them when it was
// of another size.
RowSpan prepare(RgbImage& out, int width, int height, RowSpan rows) {
  if (out.width != width || out.height != height) rows = {0, height};
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * height);
  return {std::max(rows.top, 0), std::min(rows.bottom, height)};
}

void drawGraphicsPointer(const VgaState& vga, const std::array<std::uint32_t, 256>& colours, RowSpan rows,
                         RgbImage& out) {
  const int left = vga.pointerX / 2;
  const int top = vga.pointerY;
  for (int row = 0; row < kPointerSize; ++row) {
    const int y = top + row;
    if (y < rows.top || y >= rows.bottom) continue;
    for (int column = 0; column < kPointerSize; ++column) {
      const int x = left + column;
      if (x < 0 || x >= kGraphicsWidth) continue;
      const int bit = 15 - column;
      const std::size_t offset = static_cast<std::size_t>(y) * kGraphicsWidth + x;
      std::uint8_t index = (kPointerScreenMask[row] >> bit & 1) ? vga.graphicsMemory[offset] : 0;
      if (kPointerCursorMask[row] >> bit & 1) index ^= kPointerColour;
      out.pixels[offset] = colours[index];
    }
  }
}

void renderGraphics(const VgaState& vga, bool withPointer, RowSpan rows, RgbImage& out) {
  std::array<std::uint32_t, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[i] = dacColour(vga, i);
  rows = prepare(out, kGraphicsWidth, kGraphicsHeight, rows);
  const std::size_t end = static_cast<std::size_t>(std::max(rows.bottom, rows.top)) * kGraphicsWidth;
  for (std::size_t i = static_cast<std::size_t>(rows.top) * kGraphicsWidth; i < end; ++i) {
    out.pixels[i] = colours[vga.graphicsMemory[i]];
  }
  if (withPointer && vga.pointerVisible) drawGraphicsPointer(vga, colours, rows, out);
}

struct TextCell {
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
};

TextCell textCellAt(const VgaState& vga, int column, int row) {
  const std::size_t offset = (static_cast<std::size_t>(row) * kTextColumns + column) * 2;
  return {vga.textMemory[offset], vga.textMemory[offset + 1]};
}

TextCell underTextPointer(TextCell cell) {
  std::uint16_t word = static_cast<std::uint16_t>(cell.attribute << 8 | cell.character);
  word = static_cast<std::uint16_t>((word & kTextPointerAndMask) ^ kTextPointerXorMask);
  return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

bool cursorCoversLine(const VgaState& vga, int line) {
  if (vga.cursorStartLine & kCursorOffBit) return false;
  const int start = vga.cursorStartLine & kCursorLineMask;
  const int end = vga.cursorEndLine & kCursorLineMask;
  return line >= start && line <= end;
}

void drawTextCell(const VgaState& vga, TextCell cell, int column, int row, BlinkPhase phase, bool withCursor,
                  const std::array<std::uint32_t, 16>& colours, RgbImage& out) {
  const std::uint32_t foreground = colours[cell.attribute & 0x0F];
  const std::uint32_t background = colours[(cell.attribute >> 4) & 0x07];
  const bool blinking = (cell.attribute & 0x80) != 0;
  const std::uint32_t glyphColour = blinking && !phase.blinkOn ? background : foreground;
  const bool lineGraphics = cell.character >= kFirstLineGraphicsCode && cell.character <= kLastLineGraphicsCode;
  const std::uint8_t* glyph = &romFont8x16[static_cast<std::size_t>(cell.character) * kFontHeight];

  for (int line = 0; line < kTextCellHeight; ++line) {
    std::uint32_t* pixel =
        &out.pixels[static_cast<std::size_t>(row * kTextCellHeight + line) * kTextWidth + column * kTextCellWidth];
    if (withCursor && cursorCoversLine(vga, line)) {
      for (int x = 0; x < kTextCellWidth; ++x) pixel[x] = foreground;
      continue;
    }
    const std::uint8_t bits = glyph[line];
    for (int x = 0; x < 8; ++x) pixel[x] = (bits & (0x80 >> x)) ? glyphColour : background;
    pixel[8] = lineGraphics && (bits & 1) ? glyphColour : background;
  }
}

void renderText(const VgaState& vga, BlinkPhase phase, bool withPointer, RowSpan rows, RgbImage& out) {
  std::array<std::uint32_t, 16> colours{};
  for (int c = 0; c < 16; ++c) colours[c] = dacColour(vga, kTextColourDacIndex[c]);
  rows = prepare(out, kTextWidth, kTextHeight, rows);

  const bool pointerShown = withPointer && vga.pointerVisible;
  const int pointerColumn = vga.pointerX / kPointerUnitsPerTextCell;
  const int pointerRow = vga.pointerY / kPointerUnitsPerTextCell;
  const int lastRow = (rows.bottom + kTextCellHeight - 1) / kTextCellHeight;
  for (int row = rows.top / kTextCellHeight; row < lastRow; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      TextCell cell = textCellAt(vga, column, row);
      if (pointerShown && column == pointerColumn && row == pointerRow) cell = underTextPointer(cell);
      const bool withCursor = phase.cursorOn && column == vga.cursorColumn && row == vga.cursorRow;
      drawTextCell(vga, cell, column, row, phase, withCursor, colours, out);
    }
  }
}

}  // namespace

BlinkPhase blinkPhaseAt(std::uint64_t timeUs) {
  const std::uint64_t frame = timeUs * (kDotClockHz / 1000) / (kDotsPerFrame * 1000);
  const bool on = (frame / kBlinkToggleFrames) % 2 == 0;
  return {on, on};
}

void renderScreen(const VgaState& vga, BlinkPhase phase, bool withPointer, RgbImage& out) {
  renderScreenRows(vga, phase, withPointer, {0, kTextHeight}, out);
}

void renderScreenRows(const VgaState& vga, BlinkPhase phase, bool withPointer, RowSpan rows, RgbImage& out) {
  if (vga.mode == kModeGraphics) {
    renderGraphics(vga, withPointer, rows, out);
  } else {
    renderText(vga, phase, withPointer, rows, out);
  }
}

}  // namespace quill
