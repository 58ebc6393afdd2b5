// The sharp scale of a VGA picture to the size it is shown at, done on the
// processor and only where the picture changed.
//
// The picture looks as if it were first enlarged by whole factors with
// nearest-pixel scaling (to at least the shown size) and then scaled smoothly
// to the shown size: pixels stay sharp and of even size, only their edges are
// shared between neighbouring screen pixels. Both steps fold into one table a
// side, made once per picture and view size: for each screen column (row) the
// two picture columns (rows) it lies between and the weight of the second,
// in 128ths, with the smooth step's sampling (pixel centres, edges clamped).
#pragma once

#include <cstdint>
#include <vector>

#include "host/present/VgaRenderer.h"

namespace quill {

// A rectangle in pixels; empty when width or height is 0.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding both.
PixelRect unite(PixelRect a, PixelRect b);

// One screen column (or row) of the scale: picture columns first and second,
// second weighing weight/128.
struct ScaleTap {
  int first = 0;
  int second = 0;
  int weight = 0;
};

// The whole factor a picture side of pictureSize is enlarged by before it is
// scaled smoothly to viewSize: the smallest that reaches viewSize, at least 1.
int wholeFactor(int pictureSize, int viewSize);

// The taps of one side: pictureSize picture pixels enlarged by `factor` and
// then scaled smoothly to viewSize screen pixels.
std::vector<ScaleTap> sharpScaleTaps(int pictureSize, int factor, int viewSize);

// Where the channels of a 32-bit screen pixel lie.
struct ChannelShifts {
  int red = 16;
  int green = 8;
  int blue = 0;
  std::uint32_t opaque = 0;  // set in every pixel: an alpha channel's full value
};

class SharpScaler {
 public:
  // Tables for a picture of this size shown in a view of this size (no-op
  // when they are the tables already made).
  void prepare(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight);
  bool preparedFor(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight) const;

  // The view's pixels that show any of the picture's pixels in `changed`.
  PixelRect viewRectShowing(PixelRect changed) const;

  // Writes the view's pixels in `area` (view coordinates) to `view`, which
  // points at the view's top left pixel, `pitch` pixels a row.
  void scale(const RgbImage& picture, PixelRect area, std::uint32_t* view, int pitch, ChannelShifts shifts) const;

 private:
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  std::vector<ScaleTap> columns_;
  std::vector<ScaleTap> rows_;
  mutable std::vector<std::uint32_t> blendedRow_;
};

}  // namespace quill
