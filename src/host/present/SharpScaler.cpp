#include "host/present/SharpScaler.h"

#include <algorithm>

namespace quill {
namespace {

// The smooth step's fixed point: positions in 16.16, weights in 7 bits.
constexpr int kFractionBits = 16;
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr std::int64_t kHalf = std::int64_t{1} << (kFractionBits - 1);

// a and b mixed per 8-bit channel, b weighing weight/128 (rounded down).
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
  // Most neighbours on a screen are the same colour (paper, a picture's flat
  // areas): a blend of a colour with itself is that colour.
  if (weight == 0 || a == b) return a;
  const auto w1 = static_cast<std::uint32_t>(weight);
  const std::uint32_t w0 = kWeightOne - w1;
  const std::uint32_t redBlue = (((a & 0xFF00FF) * w0 + (b & 0xFF00FF) * w1) >> kWeightBits) & 0xFF00FF;
  const std::uint32_t green = (((a & 0x00FF00) * w0 + (b & 0x00FF00) * w1) >> kWeightBits) & 0x00FF00;
  return redBlue | green;
}

std::uint32_t toScreen(std::uint32_t rgb, ChannelShifts shifts) {
  return (rgb >> 16 & 0xFF) << shifts.red | (rgb >> 8 & 0xFF) << shifts.green | (rgb & 0xFF) << shifts.blue |
         shifts.opaque;
}

// The picture pixels a tap reads lie in [lowest, highest]: one, or two
// neighbours. Along a side both bounds never decrease.
int lowestRead(const ScaleTap& tap) { return tap.first; }
int highestRead(const ScaleTap& tap) { return tap.weight != 0 ? tap.second : tap.first; }

// The taps from `first` to `last` (inclusive) that read any of [from, to),
// or -1, -1: those whose highest read reaches `from` and whose lowest lies
// before `to`, a run found by two binary searches.
std::pair<int, int> tapsReading(const std::vector<ScaleTap>& taps, int from, int to) {
  const auto begin =
      std::partition_point(taps.begin(), taps.end(), [from](const ScaleTap& tap) { return highestRead(tap) < from; });
  const auto end = std::partition_point(begin, taps.end(), [to](const ScaleTap& tap) { return lowestRead(tap) < to; });
  if (begin == end) return {-1, -1};
  return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin()) - 1};
}

}  // namespace

int wholeFactor(int pictureSize, int viewSize) {
  if (pictureSize <= 0) return 1;
  return std::max(1, (viewSize + pictureSize - 1) / pictureSize);
}

PixelRect unite(PixelRect a, PixelRect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

std::vector<ScaleTap> sharpScaleTaps(int pictureSize, int factor, int viewSize) {
  const std::int64_t enlarged = static_cast<std::int64_t>(pictureSize) * factor;
  // The source step per screen pixel, and the first screen pixel's centre in
  // the enlarged picture, less half a pixel.
  const std::int64_t step = (enlarged << kFractionBits) / viewSize;
  const std::int64_t start = ((step * kHalf + kHalf) >> kFractionBits) - kHalf;
  std::vector<ScaleTap> taps(static_cast<std::size_t>(viewSize));
  std::int64_t position = start;
  for (ScaleTap& tap : taps) {
    if (position < 0) {
      tap = {0, 0, 0};
    } else {
      const std::int64_t index = position >> kFractionBits;
      if (index > enlarged - 2) {
        const int last = pictureSize - 1;
        tap = {last, last, 0};
      } else {
        const int weight = static_cast<int>(position >> (kFractionBits - kWeightBits)) & (kWeightOne - 1);
        tap = {static_cast<int>(index / factor), static_cast<int>((index + 1) / factor), weight};
      }
    }
    // Neighbours inside one enlarged pixel are the same picture pixel.
    if (tap.first == tap.second) tap.weight = 0;
    position += step;
  }
  return taps;
}

void SharpScaler::prepare(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight) {
  if (preparedFor(pictureWidth, pictureHeight, viewWidth, viewHeight)) return;
  pictureWidth_ = pictureWidth;
  pictureHeight_ = pictureHeight;
  columns_ = sharpScaleTaps(pictureWidth, wholeFactor(pictureWidth, viewWidth), viewWidth);
  rows_ = sharpScaleTaps(pictureHeight, wholeFactor(pictureHeight, viewHeight), viewHeight);
  blendedRow_.assign(static_cast<std::size_t>(pictureWidth), 0);
}

bool SharpScaler::preparedFor(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight) const {
  return pictureWidth == pictureWidth_ && pictureHeight == pictureHeight_ &&
         static_cast<int>(columns_.size()) == viewWidth && static_cast<int>(rows_.size()) == viewHeight;
}

PixelRect SharpScaler::viewRectShowing(PixelRect changed) const {
  if (changed.empty()) return {};
  const auto [left, right] = tapsReading(columns_, changed.x, changed.x + changed.width);
  const auto [top, bottom] = tapsReading(rows_, changed.y, changed.y + changed.height);
  if (left < 0 || top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

void SharpScaler::scale(const RgbImage& picture, PixelRect area, std::uint32_t* view, int pitch,
                        ChannelShifts shifts) const {
  if (area.empty()) return;
  const bool plain = shifts.red == 16 && shifts.green == 8 && shifts.blue == 0 && shifts.opaque == 0;
  // The picture columns the area's screen columns read.
  int from = picture.width;
  int to = 0;
  for (int x = area.x; x < area.x + area.width; ++x) {
    const ScaleTap& tap = columns_[static_cast<std::size_t>(x)];
    from = std::min(from, tap.first);
    to = std::max(to, tap.second + 1);
  }
  const std::uint32_t* source = picture.pixels.data();
  for (int y = area.y; y < area.y + area.height; ++y) {
    const ScaleTap& row = rows_[static_cast<std::size_t>(y)];
    std::uint32_t* out = view + static_cast<std::size_t>(y) * pitch;
    // Most screen rows lie inside one enlarged picture row: a copy of the
    // row above.
    if (y > area.y) {
      const ScaleTap& above = rows_[static_cast<std::size_t>(y - 1)];
      if (above.first == row.first && above.second == row.second && above.weight == row.weight) {
        std::copy_n(out - pitch + area.x, area.width, out + area.x);
        continue;
      }
    }
    // The row between its two picture rows first, then each screen pixel
    // between its two columns of that.
    const std::uint32_t* upper = source + static_cast<std::size_t>(row.first) * picture.width;
    const std::uint32_t* lower = source + static_cast<std::size_t>(row.second) * picture.width;
    const std::uint32_t* blended = upper;
    if (row.weight != 0) {
      for (int c = from; c < to; ++c) blendedRow_[static_cast<std::size_t>(c)] = blend(upper[c], lower[c], row.weight);
      blended = blendedRow_.data();
    }
    for (int x = area.x; x < area.x + area.width; ++x) {
      const ScaleTap& column = columns_[static_cast<std::size_t>(x)];
      const std::uint32_t rgb = blend(blended[column.first], blended[column.second], column.weight);
      out[x] = plain ? rgb : toScreen(rgb, shifts);
    }
  }
}

}  // namespace quill
