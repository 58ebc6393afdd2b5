// The video BIOS (INT 10h) over the VGA state: mode set with the adapter's
// default DAC contents, the DAC block services, and the character, cursor and
// scroll services the console uses, in text mode 03h and in mode 13h (a 40x25
// grid of 8x8 cells there).
//
// Left out: every other mode, pages other than 0, the attribute controller's
// registers (mode 03h's palette mapping is fixed), PEL mask and retrace.
// In mode 13h, characters and scrolls outside the 40-column grid are dropped
// instead of spilling into the next pixel rows.
#pragma once

#include <cstdint>

#include "host/VgaState.h"

namespace quill {

class Speaker;

class VideoBios {
 public:
  explicit VideoBios(VgaState& vga) : vga_(vga) {}

  // AH=00h. Modes 03h and 13h; any other mode is ignored.
  void setMode(std::uint8_t mode);
  // AX=1012h / 1017h; registers past 255 are ignored.
  void writeDac(int first, int count, const std::uint8_t* rgb);
  void readDac(int first, int count, std::uint8_t* rgb) const;

  // AH=02h / AH=03h, page 0; column and row from 0.
  void setCursor(int column, int row);
  int cursorColumn() const { return vga_.cursorColumn; }
  int cursorRow() const { return vga_.cursorRow; }

  // AH=09h, count 1: character and attribute at the cursor; the cursor stays.
  void writeCharAndAttribute(std::uint8_t ch, std::uint8_t attribute);
  // AH=06h: scrolls the window up by `lines` (0 clears it), blank lines in
  // `fill` (the attribute in text mode, the colour in mode 13h).
  void scrollUp(int lines, std::uint8_t fill, int top, int left, int bottom, int right);
  // AH=0Eh teletype: the DOS console's output. Bell via the speaker.
  void teletype(std::uint8_t ch, std::uint8_t graphicsColour, Speaker& speaker);

  // The character and attribute of a text cell of page 0.
  std::uint8_t textChar(int column, int row) const;
  std::uint8_t textAttribute(int column, int row) const;

  // Grid of the BIOS character services in the current mode.
  int columns() const;
  int rows() const { return kTextRows; }

 private:
  void drawGlyph8x8(int column, int row, std::uint8_t ch, std::uint8_t colour);
  VgaState& vga_;
};

// The DAC contents a mode set loads.
void loadDefaultDac(std::uint8_t mode, std::uint8_t* dac768);

}  // namespace quill
