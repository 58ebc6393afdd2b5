// The DOS mouse driver (INT 33h): functions 0 (reset), 1 (show the pointer),
// 2 (hide it) and 3 (position and buttons), over the pointer state the host
// reports. The virtual screen is 640x200 in both modes; in text mode the
// position comes in multiples of 8. The show counter starts at -1 (hidden)
// and the pointer shows at 0. Without a driver installed every call returns
// with its values untouched.
//
// Left out: event handlers, ranges, mickey ratios, custom pointer shapes.
#pragma once

#include <cstdint>

#include "host/VgaState.h"

namespace quill {

struct MouseRegisters {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

class MouseDriver {
 public:
  MouseDriver(VgaState& vga, bool installed) : vga_(vga), installed_(installed) {}

  bool installed() const { return installed_; }
  // One INT 33h call; returns true when it was a read that found the
  // position or buttons changed since the last read.
  bool call(MouseRegisters& registers);

  // From the host.
  void moved(int x, int y);
  void buttons(std::uint8_t buttons) { hostButtons_ = buttons; }

 private:
  void reset(MouseRegisters& registers);
  void updatePointer();

  VgaState& vga_;
  bool installed_;
  int showCounter_ = -1;
  std::uint8_t hostButtons_ = 0;
  int x_ = 320, y_ = 100;  // the pointer, driver units
  std::uint16_t lastRead_[3] = {0xFFFF, 0xFFFF, 0xFFFF};
};

}  // namespace quill
