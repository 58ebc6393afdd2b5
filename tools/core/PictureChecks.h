// Full-screen pictures (320 x 200, one palette index a pixel) drawn as indexed PNG files in
// the magazine palette: taking the indices out of the file, and the regions of a picture
// that the program's drawing relies on.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IndexedPng.h"
#include "core/PaletteTable.h"

namespace quill::tools {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;

// A PNG palette holds 8-bit components, the colour registers 6-bit ones. Widening repeats
// the top bits (63 -> 255); narrowing keeps the top six bits, as the DAC does, so a colour
// widened by 4, by 255/63 or by bit repetition narrows back to the same register value.
constexpr std::uint8_t eightBitComponent(std::uint8_t sixBit) {
  return static_cast<std::uint8_t>((sixBit << 2) | (sixBit >> 4));
}
constexpr std::uint8_t sixBitComponent(std::uint8_t eightBit) { return static_cast<std::uint8_t>(eightBit >> 2); }

// The palette in PNG form: all 256 entries, 8-bit components.
std::vector<std::array<std::uint8_t, 3>> pngPaletteOf(const PaletteTable& palette);

// The picture's 64000 palette indices, row-major. Throws SourceError (line 0) unless the
// picture is 320 x 200 and each colour of its palette is the magazine palette's colour of
// the same index (the file may leave out entries at the end that it does not use).
std::vector<std::uint8_t> fullScreenIndices(const IndexedPicture& picture, const PaletteTable& palette);

// A rectangle of the picture (columns left..right, rows top..bottom, both ends included)
// and the colours every pixel in it must have.
struct PictureRegion {
  std::string name;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::bitset<kPaletteEntries> allowedColours;
  std::string allowedText;  // "black (entry 0)", "greys 18..27"
};

// The menu picture: the ten section buttons in the grey ramp, the black row below each,
// the black lane of the arrow and the two black columns where the arrow starts.
std::vector<PictureRegion> menuPictureRegions();

// The article background: the black page area above the bottom panel, the panel's blue
// frame, black where the four level meters draw, the grey picture, the two yellow page
// arrows, and the black column 319.
std::vector<PictureRegion> articleBackgroundRegions();

// The region set a picture is checked against, by name ("menu", "article"); nothing for an
// unknown name.
std::optional<std::vector<PictureRegion>> pictureRegionsNamed(std::string_view name);

// A band of a picture in which a label is drawn on a face: the face is the band's most common
// colour, the label's ink the colour that stands out most from it among those covering at
// least 20 pixels (so that the other shades of a dithered face are not taken for the ink).
struct LabelBand {
  std::string name;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The least contrast a label must have with its face, as WCAG asks of normal text.
inline constexpr double kMinimumLabelContrast = 4.5;

// The menu picture: the rows of each section button that hold its label, right of the
// selector square.
std::vector<LabelBand> menuLabelBands();

// The label bands a picture is checked against, by region-set name; none for a picture
// without labels or an unknown name.
std::vector<LabelBand> pictureLabelBandsNamed(std::string_view name);

// WCAG's relative luminance of a palette colour, each 6-bit component v taken as the sRGB
// value v * 255 / 63, and the contrast ratio (lighter + 0.05) / (darker + 0.05) of two colours.
double relativeLuminance(const Rgb6& colour);
double contrastRatio(const Rgb6& first, const Rgb6& second);

struct LabelContrast {
  int face = 0;
  int ink = -1;  // -1: no colour but the face covers enough pixels to be a label
  int inkPixels = 0;
  int firstInkX = 0;
  int firstInkY = 0;
  double ratio = 1.0;
};
// The face, the ink and their contrast in one band; `pixels` holds 320 x 200 indices.
LabelContrast measureLabelContrast(const std::vector<std::uint8_t>& pixels, const PaletteTable& palette,
                                   const LabelBand& band);

struct RegionProblem {
  std::string region;
  int x = 0;  // the first wrong pixel, row by row
  int y = 0;
  int colour = 0;
  int wrongPixels = 0;  // in the whole region
  std::string message;
};

// One problem for each region that holds a pixel of a colour it does not take.
// `pixels` holds 320 x 200 indices.
std::vector<RegionProblem> checkPictureRegions(const std::vector<std::uint8_t>& pixels,
                                               const std::vector<PictureRegion>& regions);

// One problem for each band whose label is missing or reaches less than
// kMinimumLabelContrast against its face. `pixels` holds 320 x 200 indices.
std::vector<RegionProblem> checkLabelContrast(const std::vector<std::uint8_t>& pixels, const PaletteTable& palette,
                                              const std::vector<LabelBand>& bands);

}  // namespace quill::tools
