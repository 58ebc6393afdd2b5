// A second-order filter section (a biquad), for the speaker's cone.
// Coefficients after the well-known audio-EQ cookbook forms.
#pragma once

namespace quill::driver {

class Biquad {
 public:
  static Biquad lowPass(double cornerHz, double q, double rateHz);
  static Biquad highPass(double cornerHz, double q, double rateHz);
  // Passes everything unchanged.
  Biquad() = default;

  double process(double x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  Biquad(double b0, double b1, double b2, double a0, double a1, double a2);

  double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
  double z1_ = 0.0, z2_ = 0.0;  // transposed direct form II state
};

}  // namespace quill::driver
