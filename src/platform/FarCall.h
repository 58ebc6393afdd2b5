// A far call into code the program has loaded: the registers it passes, and the
// emulated CPU that runs that code. A header of its own, so that the code behind a far
// call (the sound driver) needs nothing else of the PC's.
#pragma once

#include <cstdint>

namespace quill {

class Pc;

// The registers of a far call into code the program has loaded. DS:DX
// addresses data as dataSegment + dx.
struct CpuRegisters {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool carry = false;
  const std::uint8_t* dataSegment = nullptr;
};

// Runs the code of a loaded image when the program far-calls into it: the
// emulated CPU for that code.
class FarCallTarget {
 public:
  virtual void farCall(Pc& pc, std::uint8_t* entry, CpuRegisters& registers) = 0;

 protected:
  ~FarCallTarget() = default;
};

}  // namespace quill
