// Two rules every window host follows alike: when a program that keeps polling
// without finding anything is put to sleep, and where a point of the picture lies
// in the mouse driver's units.
#pragma once

#include <algorithm>
#include <cmath>

namespace quill {

// Counts the polls in a row that found nothing: every kBeforeYield of them the
// host sleeps until its next frame or input. A poll that found something, or a
// wait of the program's own, starts the count again.
class EmptyPolls {
 public:
  static constexpr int kBeforeYield = 12;

  // Whether this poll is the one to yield at.
  bool yieldAfter(bool foundInput) {
    if (foundInput) {
      count_ = 0;
      return false;
    }
    if (++count_ < kBeforeYield) return false;
    count_ = 0;
    return true;
  }
  void programWaited() { count_ = 0; }

 private:
  int count_ = 0;
};

// The mouse driver's virtual screen: x 0..639 (two units a pixel), y 0..199.
inline constexpr int kMouseUnitsWide = 640;
inline constexpr int kMouseUnitsHigh = 200;

// A position in the mouse driver's virtual screen.
struct DriverPosition {
  int x = 0;
  int y = 0;
  friend bool operator==(const DriverPosition&, const DriverPosition&) = default;
};

// The driver position of the point (x, y) of a picture shown width x height
// (in any unit: window pixels, CSS pixels); points outside go to the nearest edge.
inline DriverPosition driverPositionIn(double x, double y, double width, double height) {
  if (width <= 0 || height <= 0) return {};
  const int unitsX = static_cast<int>(std::floor(x * kMouseUnitsWide / width));
  const int unitsY = static_cast<int>(std::floor(y * kMouseUnitsHigh / height));
  return {std::clamp(unitsX, 0, kMouseUnitsWide - 1), std::clamp(unitsY, 0, kMouseUnitsHigh - 1)};
}

}  // namespace quill
