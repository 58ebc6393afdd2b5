// The SDL window's geometry: where the 4:3 picture sits in a window of any
// shape, and which mouse driver position a point of the window is.
#include <gtest/gtest.h>

#include "host/SdlWindow.h"

namespace quill {
namespace {

TEST(SdlView, PictureIsTheLargestCentredFourByThreeRectangle) {
  struct Case {
    int width;
    int height;
    ViewRect view;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},        // the default window: no border
      {640, 480, {0, 0, 640, 480}},
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: black bars left and right
      {800, 800, {0, 100, 800, 600}},      // tall: bars above and below
      {1001, 500, {167, 0, 666, 500}},     // odd sizes round down, stay centred
      {321, 240, {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letterboxedView(c.width, c.height), c.view) << c.width << "x" << c.height;
  }
}

TEST(SdlView, WindowPointsMapToTheDriversVirtualScreen) {
  struct Case {
    double x;
    double y;
    ViewRect view;
    DriverPosition position;
  };
  const ViewRect fill{0, 0, 960, 720};
  const ViewRect barred{240, 0, 1440, 1080};
  const Case cases[] = {
      {0, 0, fill, {0, 0}},
      {959, 719, fill, {639, 199}},
      {480, 360, fill, {320, 100}},
      {1.5, 18, fill, {1, 5}},      // 1.5 pixels of 960 are one driver unit of 640
      {1.4, 17.9, fill, {0, 4}},    // floors, never rounds up
      {100, 50, barred, {0, 9}},    // on the black bar: the left edge
      {1800, 1079, barred, {639, 199}},
      {240 + 720, 540, barred, {320, 100}},
      {-5, -5, fill, {0, 0}},
      {5000, 5000, fill, {639, 199}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(driverPositionAt(c.x, c.y, c.view), c.position) << "(" << c.x << ", " << c.y << ")";
  }
}

TEST(SdlView, PrescaleReachesTheShownSizeWithTheSmallestWholeFactor) {
  struct Case {
    int picture;
    int view;
    int factor;
  };
  const Case cases[] = {
      {320, 960, 3},   // exact: nearest scaling alone, nothing smoothed
      {200, 720, 4},   // 3.6 rounds up: the smooth step only shrinks
      {720, 960, 2},
      {400, 720, 2},
      {720, 720, 1},
      {720, 360, 1},   // a small window shrinks the picture itself
      {320, 3840, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prescaleFactor(c.picture, c.view), c.factor) << c.picture << " to " << c.view;
  }
}

}  // namespace
}  // namespace quill
