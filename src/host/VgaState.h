// The state of the VGA adapter that a host shows: video memory, the DAC, the
// text cursor and the mouse driver's pointer. The emulated PC owns one and
// writes it; the renderer only reads it.
#pragma once

#include <array>
#include <cstdint>

namespace quill {

inline constexpr std::uint8_t kModeText = 0x03;      // 80x25 colour text, B800h
inline constexpr std::uint8_t kModeGraphics = 0x13;  // 320x200 in 256 colours, A000h

inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextCellWidth = 9;
inline constexpr int kTextCellHeight = 16;

struct VgaState {
  std::uint8_t mode = kModeText;
  std::array<std::uint8_t, 65536> graphicsMemory{};  // segment A000h
  std::array<std::uint8_t, 32768> textMemory{};      // segment B800h, 8 pages
  std::array<std::uint8_t, 768> dac{};               // 256 x (r, g, b), 6 bits each

  // The hardware text cursor of page 0 (shown in text mode only).
  std::uint8_t cursorColumn = 0;
  std::uint8_t cursorRow = 0;
  std::uint8_t cursorStartLine = 13;  // scan lines of the 16-line cell it covers
  std::uint8_t cursorEndLine = 14;

  // The mouse driver's pointer, drawn by the host over the picture, never
  // into video memory. Position in the driver's units (x 0..639, y 0..199).
  bool pointerVisible = false;
  int pointerX = 0;
  int pointerY = 0;
};

// The text attribute's colour c (0..15) is shown through this DAC register
// (attribute palette registers of mode 03h).
inline constexpr std::array<std::uint8_t, 16> kTextColourDacIndex = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace quill
