// The view's part that shows a changed rectangle: exactly the screen columns
// and rows whose taps read one of its pixels, at enlarging, whole,
// non-whole and shrinking sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/present/SharpScaler.h"

namespace quill {
namespace {

struct Span {
  int first = -1;
  int last = -1;
};

// The taps that read any of [from, to), looked at one by one.
Span tapsReadingDirectly(const std::vector<ScaleTap>& taps, int from, int to) {
  Span span;
  for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
    const ScaleTap& tap = taps[static_cast<std::size_t>(i)];
    const bool reads =
        (tap.first >= from && tap.first < to) || (tap.weight != 0 && tap.second >= from && tap.second < to);
    if (!reads) continue;
    if (span.first < 0) span.first = i;
    span.last = i;
  }
  return span;
}

TEST(SharpScaler, TheViewRectangleOfAChangeHoldsJustTheTapsThatReadIt) {
  struct Size {
    int pictureWidth, pictureHeight, viewWidth, viewHeight;
  };
  const Size sizes[] = {
      {320, 200, 960, 720},    // the window's default: whole across, 3.6 down
      {320, 200, 640, 400},    // whole both ways
      {720, 400, 960, 720},    // text mode enlarged twice, then shrunk
      {720, 400, 333, 250},    // smaller than the picture
      {320, 200, 1111, 1200},  // odd sizes
      {320, 200, 320, 200},    // one to one
  };
  for (const Size& size : sizes) {
    SharpScaler scaler;
    scaler.prepare(size.pictureWidth, size.pictureHeight, size.viewWidth, size.viewHeight);
    const auto columns =
        sharpScaleTaps(size.pictureWidth, wholeFactor(size.pictureWidth, size.viewWidth), size.viewWidth);
    const auto rows =
        sharpScaleTaps(size.pictureHeight, wholeFactor(size.pictureHeight, size.viewHeight), size.viewHeight);
    // Every column and every row, alone and in spans of a few lengths from each.
    for (const int length : {1, 2, 7, 32}) {
      for (int at = 0; at + length <= std::max(size.pictureWidth, size.pictureHeight); ++at) {
        const int x = std::min(at, size.pictureWidth - length);
        const int y = std::min(at, size.pictureHeight - length);
        const PixelRect changed{x, y, length, length};
        const Span across = tapsReadingDirectly(columns, x, x + length);
        const Span down = tapsReadingDirectly(rows, y, y + length);
        // A picture pixel that no screen pixel reads (the view smaller) shows nowhere.
        const PixelRect expected =
            across.first < 0 || down.first < 0
                ? PixelRect{}
                : PixelRect{across.first, down.first, across.last - across.first + 1, down.last - down.first + 1};
        ASSERT_EQ(scaler.viewRectShowing(changed), expected)
            << "change at (" << x << ", " << y << "), " << length << " wide, in " << size.pictureWidth << "x"
            << size.pictureHeight << " shown at " << size.viewWidth << "x" << size.viewHeight;
      }
    }
    EXPECT_EQ(scaler.viewRectShowing({}), PixelRect{});
  }
}

}  // namespace
}  // namespace quill
