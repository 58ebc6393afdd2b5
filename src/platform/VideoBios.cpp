/*
 * Carries out the video services by changing the VgaState it refers to, which holds the mode, both
 * screen memories, the DAC and the cursor. The current mode decides whether a cell is a character
 * and attribute pair or an 8x8 block of pixels, so setMode() comes before drawing. teletype()
 * builds on the other services: it works on local copies of the cursor, writes the character,
 * scrolls if the row has run off the bottom, and stores the cursor last.
 */
#include "platform/VideoBios.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/RomFont.h"
#include "platform/Speaker.h"

namespace quill {
namespace {

// The 64-colour EGA set of mode 03h: register bits rgbRGB.
void egaColour(int index, std::uint8_t* rgb) {
  // The high bit adds 42 and the low bit 21, giving levels 0, 21, 42 and 63. Index 20 (010100 in
  // binary) yields 42, 21, 0, which is brown.
  auto component = [index](int high, int low) {
    return static_cast<std::uint8_t>(42 * ((index >> high) & 1) + 21 * ((index >> low) & 1));
  };
  rgb[0] = component(2, 5);
  rgb[1] = component(1, 4);
  rgb[2] = component(0, 3);
}

// One of mode 13h's nine hue ramps: 24 entries walking the hue circle from
// blue in six legs (red rises, blue falls, green rises, red falls, blue
// rises, green falls), each leg L,a,b,c or H,c,b,a.
struct HueRamp {
  // Component levels in ascending order, in the DAC's 0..63 range.
  std::uint8_t low, a, b, c, high;
};

// Each leg starts at its corner colour and stops one step short of the next, so no corner appears
// twice. With the first ramp, leg 0 ends at 47, 0, 63 and leg 1 starts at 63, 0, 63. Fills 72
// bytes.
void writeHueRamp(const HueRamp& ramp, std::uint8_t* rgb) {
  const std::array<std::uint8_t, 4> rising = {ramp.low, ramp.a, ramp.b, ramp.c};
  const std::array<std::uint8_t, 4> falling = {ramp.high, ramp.c, ramp.b, ramp.a};
  for (int leg = 0; leg < 6; ++leg) {
    for (int step = 0; step < 4; ++step) {
      std::uint8_t* entry = rgb + 3 * (leg * 4 + step);
      const std::uint8_t up = rising[static_cast<std::size_t>(step)];
      const std::uint8_t down = falling[static_cast<std::size_t>(step)];
      const std::uint8_t lo = ramp.low;
      const std::uint8_t hi = ramp.high;
      // clang-format off
      switch (leg) {
        case 0: entry[0] = up; entry[1] = lo; entry[2] = hi; break;
        case 1: entry[0] = hi; entry[1] = lo; entry[2] = down; break;
        case 2: entry[0] = hi; entry[1] = up; entry[2] = lo; break;
        case 3: entry[0] = down; entry[1] = hi; entry[2] = lo; break;
        case 4: entry[0] = lo; entry[1] = hi; entry[2] = up; break;
        default: entry[0] = lo; entry[1] = down; entry[2] = hi; break;
      }
      // clang-format on
    }
  }
}

// clang-format off
constexpr std::array<HueRamp, 9> kHueRamps = {{
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
}};
// clang-format on

constexpr std::array<std::uint8_t, 16> kGreyRamp = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

}  // namespace

void loadDefaultDac(std::uint8_t mode, std::uint8_t* dac) {
  // Clearing first leaves the entries not set below black: 64..255 in text mode, 248..255 in mode
  // 13h.
  std::memset(dac, 0, 768);
  if (mode == kModeText) {
    for (int i = 0; i < 64; ++i) egaColour(i, dac + 3 * i);
    return;
  }
  // Mode 13h: the 16 text colours, a grey ramp, nine hue ramps, then black.
  for (int c = 0; c < 16; ++c) egaColour(kTextColourDacIndex[static_cast<std::size_t>(c)], dac + 3 * c);
  for (int i = 0; i < 16; ++i) {
    std::memset(dac + 3 * (16 + i), kGreyRamp[static_cast<std::size_t>(i)], 3);
  }
  // Ramp r starts at entry 32 + 24 * r, so the ninth covers 224..247.
  for (std::size_t r = 0; r < kHueRamps.size(); ++r) {
    writeHueRamp(kHueRamps[r], dac + 3 * (32 + 24 * static_cast<int>(r)));
  }
}

// An unsupported mode returns before anything changes. Otherwise the new mode's memory is blanked,
// its DAC loaded and the cursor sent home.
void VideoBios::setMode(std::uint8_t mode) {
  if (mode != kModeText && mode != kModeGraphics) return;
  vga_.mode = mode;
  if (mode == kModeText) {
    for (std::size_t i = 0; i < vga_.textMemory.size(); i += 2) {
      vga_.textMemory[i] = ' ';
      vga_.textMemory[i + 1] = 0x07;
    }
  } else {
    vga_.graphicsMemory.fill(0);
  }
  loadDefaultDac(mode, vga_.dac.data());
  vga_.cursorColumn = 0;
  vga_.cursorRow = 0;
  vga_.cursorStartLine = 13;
  vga_.cursorEndLine = 14;
}

void VideoBios::writeDac(int first, int count, const std::uint8_t* rgb) {
  for (int i = 0; i < count && first + i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      // Components keep six bits, so 64 is stored as 0 rather than limited to 63.
      vga_.dac[static_cast<std::size_t>(3 * (first + i) + k)] = rgb[3 * i + k] & 63;
    }
  }
}

// Entries past 255 are not written, so that part of the caller's buffer keeps its old contents.
void VideoBios::readDac(int first, int count, std::uint8_t* rgb) const {
  for (int i = 0; i < count && first + i < 256; ++i) {
    std::memcpy(rgb + 3 * i, vga_.dac.data() + 3 * (first + i), 3);
  }
}

// Limits the values to a byte, not to the grid: column 100 is kept even in mode 13h, and the
// drawing code has to check it.
void VideoBios::setCursor(int column, int row) {
  vga_.cursorColumn = static_cast<std::uint8_t>(std::clamp(column, 0, 255));
  vga_.cursorRow = static_cast<std::uint8_t>(std::clamp(row, 0, 255));
}

int VideoBios::columns() const { return vga_.mode == kModeGraphics ? 40 : kTextColumns; }

// Each cell is two bytes, character then attribute. The position is not checked, so it must lie on
// the text grid.
std::uint8_t VideoBios::textChar(int column, int row) const {
  return vga_.textMemory[static_cast<std::size_t>((row * kTextColumns + column) * 2)];
}

std::uint8_t VideoBios::textAttribute(int column, int row) const {
  return vga_.textMemory[static_cast<std::size_t>((row * kTextColumns + column) * 2 + 1)];
}

// Does no clipping and relies on the caller's grid check. Clear glyph bits are drawn as colour 0,
// so the old cell is fully replaced.
void VideoBios::drawGlyph8x8(int column, int row, std::uint8_t ch, std::uint8_t colour) {
  const std::uint8_t* glyph = romFont8x8.data() + 8 * ch;
  for (int y = 0; y < 8; ++y) {
    std::uint8_t* line = vga_.graphicsMemory.data() + (8 * row + y) * kGraphicsWidth + 8 * column;
    // Bit 7 is the leftmost pixel: a glyph byte of 0x81 sets x = 0 and x = 7.
    for (int x = 0; x < 8; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
  }
}

void VideoBios::writeCharAndAttribute(std::uint8_t ch, std::uint8_t attribute) {
  const int column = vga_.cursorColumn;
  const int row = vga_.cursorRow;
  if (column >= columns() || row >= rows()) return;
  if (vga_.mode == kModeGraphics) {
    drawGlyph8x8(column, row, ch, attribute);
    return;
  }
  const auto offset = static_cast<std::size_t>((row * kTextColumns + column) * 2);
  vga_.textMemory[offset] = ch;
  vga_.textMemory[offset + 1] = attribute;
}

// Only the right and bottom edges are clipped; top and left must not be negative.
void VideoBios::scrollUp(int lines, std::uint8_t fill, int top, int left, int bottom, int right) {
  right = std::min(right, columns() - 1);
  bottom = std::min(bottom, rows() - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // With lines equal to the height, every source row falls below the window, so the whole window
  // is filled.
  if (lines <= 0 || lines >= height) lines = height;
  if (vga_.mode == kModeGraphics) {
    const int pixelLeft = 8 * left;
    const int pixelWidth = 8 * (right - left + 1);
    // Going from top to bottom reads each source row before it is overwritten. For rows 0..24 and
    // one line, pixel row 191 copies row 199, while 192 would need row 200 and is filled.
    for (int y = 8 * top; y < 8 * (bottom + 1); ++y) {
      std::uint8_t* target = vga_.graphicsMemory.data() + y * kGraphicsWidth + pixelLeft;
      const int source = y + 8 * lines;
      if (source < 8 * (bottom + 1)) {
        std::memmove(target, vga_.graphicsMemory.data() + source * kGraphicsWidth + pixelLeft,
                     static_cast<std::size_t>(pixelWidth));
      } else {
        std::memset(target, fill, static_cast<std::size_t>(pixelWidth));
      }
    }
    return;
  }
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const auto target = static_cast<std::size_t>((row * kTextColumns + column) * 2);
      const int source = row + lines;
      if (source <= bottom) {
        const auto from = static_cast<std::size_t>((source * kTextColumns + column) * 2);
        vga_.textMemory[target] = vga_.textMemory[from];
        vga_.textMemory[target + 1] = vga_.textMemory[from + 1];
      } else {
        vga_.textMemory[target] = ' ';
        vga_.textMemory[target + 1] = fill;
      }
    }
  }
}

void VideoBios::teletype(std::uint8_t ch, std::uint8_t graphicsColour, Speaker& speaker) {
  int column = vga_.cursorColumn;
  int row = vga_.cursorRow;
  switch (ch) {
    // The bell leaves the cursor and the screen alone.
    case 7: speaker.beep(); return;
    case 8:
      if (column > 0) --column;
      break;
    case 10: ++row; break;
    case 13: column = 0; break;
    default:
      if (vga_.mode == kModeGraphics) {
        writeCharAndAttribute(ch, graphicsColour);
      } else if (column < kTextColumns && row < kTextRows) {
        // Only the character byte changes; the cell keeps the attribute it had.
        vga_.textMemory[static_cast<std::size_t>((row * kTextColumns + column) * 2)] = ch;
      }
      // The wrap happens as soon as the last column is written: after column 39 in mode 13h the
      // cursor is at column 0 of the next row.
      if (++column >= columns()) {
        column = 0;
        ++row;
      }
      break;
  }
  // However far below the grid the row is, the screen moves up one line and the cursor lands on
  // the last row.
  if (row >= rows()) {
    row = rows() - 1;
    // Read before the scroll, so in text mode the new blank line takes its attribute from the old
    // bottom row.
    const std::uint8_t fill = vga_.mode == kModeGraphics ? 0 : textAttribute(column, row);
    scrollUp(1, fill, 0, 0, rows() - 1, columns() - 1);
  }
  setCursor(column, row);
}

}  // namespace quill
