/*
 * Holds the palette-index pixels of a picture and draws on them. Each helper here works out a
 * colour per pixel and stores it through Canvas::set, which drops dots outside the canvas, so
 * shapes may overhang the edges. Later dots replace earlier ones, so the order of calls decides
 * what shows. Both text routines ask textCovers about each pixel of the text's box.
 */
#include "picture/drawing/Canvas.h"

#include <algorithm>
#include <cmath>

#include "picture/drawing/PixelFont.h"

namespace quill::pictureart {
namespace {

constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

bool inside(int x, int y) { return x >= 0 && x < kCanvasWidth && y >= 0 && y < kCanvasHeight; }

}  // namespace

void Canvas::set(int x, int y, int colour) {
  if (inside(x, y)) {
    // Pixels lie row by row: (5, 2) is index 2 * 320 + 5 = 645.
    pixels_[static_cast<std::size_t>(y) * kCanvasWidth + static_cast<std::size_t>(x)] =
        static_cast<std::uint8_t>(colour);
  }
}

int Canvas::at(int x, int y) const {
  return inside(x, y) ? pixels_[static_cast<std::size_t>(y) * kCanvasWidth + static_cast<std::size_t>(x)] : 0;
}

void Canvas::fillRect(int left, int top, int right, int bottom, int colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      set(x, y, colour);
    }
  }
}

void Canvas::text(int x, int y, std::string_view text, int colour, int scale) {
  const int width = textWidth(text, scale);
  const int height = kGlyphHeight * scale;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      if (textCovers(text, scale, dx, dy)) {
        set(x + dx, y + dy, colour);
      }
    }
  }
}

// The fraction of the position between two entries sets how many pixels of each 4 x 4 tile take
// the upper one. With ramp {18, 3} and t = 0.75 the position is 1.5: the eight thresholds below
// 0.5 give 19, the other eight 20. Values of t outside 0..1 hold the end entry.
int ditheredShade(const Ramp& ramp, double t, int x, int y) {
  const double position = std::clamp(t, 0.0, 1.0) * (ramp.count - 1);
  const double threshold = (kBayer4[y & 3][x & 3] + 0.5) / 16.0;
  const int step = static_cast<int>(std::floor(position + threshold));
  return ramp.first + std::clamp(step, 0, ramp.count - 1);
}

void drawButtonBox(Canvas& canvas, int left, int top, int right, int bottom, const ButtonStyle& style) {
  // Steps from the first face row to the last, so the last gets exactly faceBottom: rows 0 to 18
  // have face rows 2 to 16, 14 steps apart.
  const double faceRows = bottom - top - 4;
  for (int y = top + 2; y <= bottom - 2; ++y) {
    const double t = style.faceTop + (style.faceBottom - style.faceTop) * (y - top - 2) / faceRows;
    for (int x = left + 2; x <= right - 2; ++x) {
      canvas.set(x, y, ditheredShade(style.face, t, x, y));
    }
  }
  for (int x = left; x <= right; ++x) {
    canvas.set(x, top, style.light);
    canvas.set(x, top + 1, style.soft);
    canvas.set(x, bottom - 1, style.shade);
    canvas.set(x, bottom, style.dark);
  }
  // The columns come after the rows and so own the corners; the tests on y let the top row's light
  // and the bottom row's dark run through them.
  for (int y = top; y <= bottom; ++y) {
    canvas.set(left, y, style.light);
    canvas.set(left + 1, y, y == bottom ? style.dark : style.soft);
    canvas.set(right - 1, y, y == top ? style.light : style.shade);
    canvas.set(right, y, y == top ? style.light : style.dark);
  }
}

void drawShadowedText(Canvas& canvas, int x, int y, std::string_view text, int scale,
                      const std::function<int(int, int)>& fill, int shadowColour) {
  const int width = textWidth(text, scale);
  const int height = kGlyphHeight * scale;
  // One extra row and column leave room for the shadow.
  for (int dy = 0; dy < height + 1; ++dy) {
    for (int dx = 0; dx < width + 1; ++dx) {
      if (textCovers(text, scale, dx, dy)) {
        canvas.set(x + dx, y + dy, fill(dx, dy));
      } else if (textCovers(text, scale, dx - 1, dy - 1)) {
        canvas.set(x + dx, y + dy, shadowColour);
      }
    }
  }
}

bool textCovers(std::string_view text, int scale, int x, int y) {
  // Division rounds towards zero, so without this test -1 / 2 would count as column 0.
  if (x < 0 || y < 0) {
    return false;
  }
  const int column = x / scale;
  const std::size_t glyph = static_cast<std::size_t>(column / kGlyphAdvance);
  if (glyph >= text.size()) {
    return false;
  }
  return glyphDot(text[glyph], column % kGlyphAdvance, y / scale);
}

}  // namespace quill::pictureart
