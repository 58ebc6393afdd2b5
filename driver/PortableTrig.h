// sin and cos that give the same bits on every system: the C libraries' own
// differ in the last place for some arguments (glibc's and Windows' do), and
// the filters' coefficients, and so the sound, would differ with them. Worked
// in double-double arithmetic (only +, -, * and /, which IEEE 754 rounds alike
// everywhere) and rounded to double once, so the result is the correctly
// rounded value but for arguments far closer to a rounding boundary than 2^-100.
#pragma once

namespace quill::driver {

struct SinCos {
  double sin;
  double cos;
};

// For |x| up to a few thousand (a filter's angle is at most pi).
SinCos portableSinCos(double x);

}  // namespace quill::driver
