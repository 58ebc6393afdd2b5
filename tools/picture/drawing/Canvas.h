// A 320 x 200 picture of palette indices being drawn, with the few drawing helpers the
// picture generators need: dots that ignore the outside, rectangles, ordered dithering
// between the entries of a colour ramp, and text in the pixel font.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace quill::pictureart {

inline constexpr int kCanvasWidth = 320;
inline constexpr int kCanvasHeight = 200;

// Consecutive palette entries from `first`, `count` of them, running from one shade to another.
struct Ramp {
  int first;
  int count;
  constexpr int last() const { return first + count - 1; }
};

class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(kCanvasWidth) * kCanvasHeight, 0) {}

  void set(int x, int y, int colour);
  int at(int x, int y) const;                                           // 0 outside
  void fillRect(int left, int top, int right, int bottom, int colour);  // both ends included
  // Text in the pixel font with its top-left corner at (x, y), every dot `scale` pixels wide.
  void text(int x, int y, std::string_view text, int colour, int scale = 1);
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  std::vector<std::uint8_t> pixels_;
};

// The entry of the ramp at position t (0 = first entry, 1 = last), dithered with a 4 x 4
// ordered pattern at pixel (x, y) so that a gradient shows no bands.
int ditheredShade(const Ramp& ramp, double t, int x, int y);

// A raised button lit from the top left: two rows and columns of bevel round a face that
// shades down the ramp from `faceTop` to `faceBottom` (positions as for ditheredShade).
struct ButtonStyle {
  Ramp face;
  double faceTop, faceBottom;
  int light, soft, shade, dark;  // the bevel, from its lit outer edge to its dark one
};
void drawButtonBox(Canvas& canvas, int left, int top, int right, int bottom, const ButtonStyle& style);

// Text in the pixel font with a one-pixel drop shadow to the lower right; `fill` gives the
// colour of each of its dots from their place (dx, dy) in the text.
void drawShadowedText(Canvas& canvas, int x, int y, std::string_view text, int scale,
                      const std::function<int(int, int)>& fill, int shadowColour);

// Whether the pixel-font text drawn at (0, 0) with `scale` covers the pixel (x, y).
bool textCovers(std::string_view text, int scale, int x, int y);

}  // namespace quill::pictureart
