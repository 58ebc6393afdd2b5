/*
 * Holds the pointer's position, buttons and show counter between two sides: the host reports
 * movement and presses, and the program asks through numbered calls. Changes that affect the
 * pointer's look or place are copied into VgaState by updatePointer.
 */
#include "platform/Mouse.h"

#include <algorithm>

namespace quill {

void MouseDriver::moved(int x, int y) {
  x_ = std::clamp(x, 0, 639);
  y_ = std::clamp(y, 0, 199);
  updatePointer();
}

void MouseDriver::buttons(std::uint8_t buttons, std::uint64_t nowUs) {
  // Only buttons that go from up to down count: 01h held and 03h reported gives 02h.
  const auto pressed = static_cast<std::uint8_t>(buttons & ~hostButtons_);
  hostButtons_ = buttons;
  const bool beingRead = lastReadUs_ && nowUs - *lastReadUs_ <= kLatchUs;
  if (pressed == 0 || !beingRead) return;
  latched_ |= pressed;
  latchedAtUs_ = nowUs;
}

void MouseDriver::updatePointer() {
  vga_.pointerVisible = installed_ && showCounter_ == 0;
  vga_.pointerX = x_;
  vga_.pointerY = y_;
}

void MouseDriver::reset(MouseRegisters& registers) {
  // The pointer is hidden; it stays where the host's mouse is, which is
  // absolute here, so a button held through a reset still points at its place.
  showCounter_ = -1;
  latched_ = 0;
  registers.ax = 0xFFFF;
  registers.bx = 0xFFFF;  // two buttons
  updatePointer();
}

bool MouseDriver::call(MouseRegisters& registers, std::uint64_t nowUs) {
  if (!installed_) return false;
  switch (registers.ax) {
    case 0: reset(registers); return false;
    case 1:
      // Shows stop at 0 but hides go on counting, so two hides need two shows.
      if (showCounter_ < 0) ++showCounter_;
      updatePointer();
      return false;
    case 2:
      --showCounter_;
      updatePointer();
      return false;
    case 3: {
      const bool text = vga_.mode != kModeGraphics;
      if (latched_ != 0 && nowUs - latchedAtUs_ > kLatchUs) latched_ = 0;
      registers.bx = static_cast<std::uint16_t>(hostButtons_ | latched_);
      latched_ = 0;
      lastReadUs_ = nowUs;
      // Clearing the low three bits rounds down to a text cell: 325 becomes 320.
      registers.cx = static_cast<std::uint16_t>(text ? (x_ & ~7) : x_);
      registers.dx = static_cast<std::uint16_t>(text ? (y_ & ~7) : y_);
      // The reported values are compared, so movement within one text cell is no change. The
      // initial FFFFh matches no position, which makes the first read a change.
      const bool changed = registers.bx != lastRead_[0] || registers.cx != lastRead_[1] || registers.dx != lastRead_[2];
      lastRead_[0] = registers.bx;
      lastRead_[1] = registers.cx;
      lastRead_[2] = registers.dx;
      return changed;
    }
    default: return false;
  }
}

}  // namespace quill
