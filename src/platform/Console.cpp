/*
 * Puts characters on the 80x25 console at the cursor that VideoBios holds, so no position is kept
 * here. A character either acts as a control code or is stored with the current attribute, after
 * which the cursor steps on. The order matters at start-up: initialise takes the attribute from
 * text already on the screen.
 */
#include "platform/Console.h"

#include "host/VgaState.h"
#include "platform/Speaker.h"
#include "platform/VideoBios.h"

namespace quill {

void Console::initialise() {
  attribute_ = static_cast<std::uint8_t>(video_.textAttribute(video_.cursorColumn(), video_.cursorRow()) & 0x7F);
  directWrite_ = true;
  pendingInput_.clear();
}

void Console::clear() {
  video_.scrollUp(0, attribute_, 0, 0, kRows - 1, kColumns - 1);
  video_.setCursor(0, 0);
}

void Console::gotoCell(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  video_.setCursor(column - 1, row - 1);
}

void Console::lineFeed() {
  const int row = video_.cursorRow();
  if (row + 1 < kRows) {
    video_.setCursor(video_.cursorColumn(), row + 1);
  } else {
    video_.scrollUp(1, attribute_, 0, 0, kRows - 1, kColumns - 1);
  }
}

void Console::put(std::uint8_t ch, bool biosPath) {
  switch (ch) {
    case 7: speaker_.beep(); return;
    case 8:
      if (video_.cursorColumn() > 0) video_.setCursor(video_.cursorColumn() - 1, video_.cursorRow());
      return;
    case 13: video_.setCursor(0, video_.cursorRow()); return;
    case 10: lineFeed(); return;
    default: break;
  }
  const int column = video_.cursorColumn();
  const int row = video_.cursorRow();
  if (directWrite_ && !biosPath) {
    // A cell is two bytes, character first: row 2, column 3 starts at (2 * 80 + 3) * 2 = 326.
    const auto offset = static_cast<std::size_t>((row * kColumns + column) * 2);
    vga_.textMemory[offset] = ch;
    vga_.textMemory[offset + 1] = attribute_;
  } else {
    video_.writeCharAndAttribute(ch, attribute_);
  }
  if (column + 1 < kColumns) {
    video_.setCursor(column + 1, row);
  } else {
    // lineFeed keeps the column, so it has to be 0 beforehand.
    video_.setCursor(0, row);
    lineFeed();
  }
}

}  // namespace quill
