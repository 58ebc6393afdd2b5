// The console text device of the run-time: text at the BIOS cursor in a window
// that is the whole 80x25 screen, with a current attribute, written straight
// into the text buffer (direct) or through the video BIOS. Output rules per
// character: 7 beeps, 8 moves left (not past the first column, erasing
// nothing), 13 goes to the first column, 10 goes down a row or scrolls the
// window; every other code is stored with the attribute and the cursor moves
// on, wrapping and scrolling at the edges. Scrolling and clearing always go
// through the BIOS.
//
// The window stays 80x25 in mode 13h too; there the BIOS drops what falls
// right of its 40-column grid.
#pragma once

#include <cstdint>
#include <string>

namespace quill {

class Speaker;
class VideoBios;
struct VgaState;

// setTextColour's rule: a colour with any of bits 4..7 set becomes its low
// four bits plus blink; the background bits of the attribute stay.
constexpr std::uint8_t attributeWithTextColour(std::uint8_t attribute, std::uint8_t colour) {
  if (colour & 0xF0) colour = static_cast<std::uint8_t>((colour & 15) + 128);
  return static_cast<std::uint8_t>((attribute & 0x70) | colour);
}

class Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr std::size_t kMaxInputChars = 126;

  Console(VideoBios& video, VgaState& vga, Speaker& speaker) : video_(video), vga_(vga), speaker_(speaker) {}

  // At program start: the attribute of the cell under the cursor, blink cleared.
  void initialise();

  std::uint8_t attribute() const { return attribute_; }
  void setTextColour(std::uint8_t colour) { attribute_ = attributeWithTextColour(attribute_, colour); }
  bool directWrite() const { return directWrite_; }
  void setDirectWrite(bool on) { directWrite_ = on; }

  void clear();
  // 1-based; out-of-range positions leave the cursor where it is.
  void gotoCell(int column, int row);
  // One character by the output rules; biosPath forces the BIOS path.
  void put(std::uint8_t ch, bool biosPath);

  // The pending input line (characters not yet read, ending CR LF).
  std::string& pendingInput() { return pendingInput_; }
  const std::string& pendingInput() const { return pendingInput_; }

 private:
  void lineFeed();

  VideoBios& video_;
  VgaState& vga_;
  Speaker& speaker_;
  std::uint8_t attribute_ = 0x07;
  bool directWrite_ = true;
  std::string pendingInput_;
};

}  // namespace quill
