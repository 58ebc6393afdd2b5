// Low- and high-pass biquad coefficients.
#include "driver/Biquad.h"

#include "driver/PortableTrig.h"

namespace quill::driver {
namespace {

// Turns a corner frequency, Q and sample rate into filter coefficients; both factories pass six
// raw terms to the private constructor, which scales them for process().
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Dividing through by a0 makes it 1, so process() needs neither the division nor the value.
Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}

Biquad Biquad::lowPass(double cornerHz, double q, double rateHz) {
  const double w = 2.0 * kPi * cornerHz / rateHz;
  const SinCos angle = portableSinCos(w);
  const double alpha = angle.sin / (2.0 * q);
  const double c = angle.cos;
  // At 0 Hz the gain is 2(1 - c) / (2 - 2c) = 1.
  return Biquad((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad Biquad::highPass(double cornerHz, double q, double rateHz) {
  const double w = 2.0 * kPi * cornerHz / rateHz;
  const SinCos angle = portableSinCos(w);
  const double alpha = angle.sin / (2.0 * q);
  const double c = angle.cos;
  // The three b terms sum to zero, which blocks a constant input.
  return Biquad((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

}  // namespace quill::driver
