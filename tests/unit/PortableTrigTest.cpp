// The filters' sin and cos: the correctly rounded values (worked out in 113-bit
// arithmetic), which the C libraries miss in the last place for some of these
// angles (glibc for 383 and 531 Hz at 8000 Hz, for one), whatever the system.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/PortableTrig.h"

namespace quill::driver {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct AngleCase {
  int cornerHz;
  int rateHz;
  double sin;
  double cos;
};

constexpr AngleCase kAngles[] = {
    {0, 8000, 0.0, 1.0},
    {383, 8000, 0x1.2f670cbdc94d9p-2, 0x1.e9028baa3ede3p-1},
    {531, 8000, 0x1.9ec88559b2d5bp-2, 0x1.d41dba6184fa8p-1},
    {220, 44100, 0x1.00bbd0215a654p-5, 0x1.ffbf9de930a5p-1},
    {1, 96000, 0x1.12843ced304d2p-14, 0x1.ffffffed9a0a9p-1},
    // A quarter turn and a half turn: the remainders of pi's rounding.
    {2000, 8000, 0x1p+0, 0x1.1a62633145c07p-54},
    {24000, 48000, 0x1.1a62633145c07p-53, -0x1p+0},
};

TEST(PortableTrigTest, GivesTheCorrectlyRoundedSinAndCosOfTheFiltersAngles) {
  for (const AngleCase& angle : kAngles) {
    const double w = 2.0 * kPi * angle.cornerHz / angle.rateHz;
    const SinCos got = portableSinCos(w);
    EXPECT_EQ(got.sin, angle.sin) << angle.cornerHz << " Hz at " << angle.rateHz << " Hz";
    EXPECT_EQ(got.cos, angle.cos) << angle.cornerHz << " Hz at " << angle.rateHz << " Hz";
  }
}

TEST(PortableTrigTest, FollowsTheSignsOfEveryQuadrant) {
  for (const double w : {-2.5, -1.0, 0.5, 2.0, 3.0, 4.5, 6.0}) {
    const SinCos got = portableSinCos(w);
    EXPECT_NEAR(got.sin, std::sin(w), 1e-15) << w;
    EXPECT_NEAR(got.cos, std::cos(w), 1e-15) << w;
  }
}

}  // namespace
}  // namespace quill::driver
