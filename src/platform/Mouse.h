// The DOS mouse driver (INT 33h): functions 0 (reset), 1 (show the pointer),
// 2 (hide it) and 3 (position and buttons), over the pointer state the host
// reports. The virtual screen is 640x200 in both modes; in text mode the
// position comes in multiples of 8. The show counter starts at -1 (hidden)
// and the pointer shows at 0. Without a driver installed every call returns
// with its values untouched.
//
// A press that is released before the program reads the buttons still shows
// as held in the next read (once), as a driver that counts presses would let
// it be seen: a quick tap is not lost between two looks. The latch holds only
// a press made while the program keeps reading (within kLatchUs of a read),
// only until kLatchUs after it, and a reset clears it; a press while nothing
// reads the mouse is never replayed later.
//
// Left out: event handlers, ranges, mickey ratios, custom pointer shapes.
#pragma once

#include <cstdint>
#include <optional>

#include "host/VgaState.h"

namespace quill {

struct MouseRegisters {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

class MouseDriver {
 public:
  MouseDriver(VgaState& vga, bool installed) : vga_(vga), installed_(installed) {}

  static constexpr std::uint64_t kLatchUs = 100'000;

  bool installed() const { return installed_; }
  // One INT 33h call at this time; returns true when it was a read that
  // found the position or buttons changed since the last read.
  bool call(MouseRegisters& registers, std::uint64_t nowUs);

  // From the host.
  void moved(int x, int y);
  void buttons(std::uint8_t buttons, std::uint64_t nowUs);

 private:
  void reset(MouseRegisters& registers);
  void updatePointer();

  VgaState& vga_;
  bool installed_;
  int showCounter_ = -1;
  std::uint8_t hostButtons_ = 0;
  std::uint8_t latched_ = 0;  // pressed since the last read, maybe released
  std::uint64_t latchedAtUs_ = 0;
  std::optional<std::uint64_t> lastReadUs_;
  int x_ = 320, y_ = 100;  // the pointer, driver units
  std::uint16_t lastRead_[3] = {0xFFFF, 0xFFFF, 0xFFFF};
};

}  // namespace quill
