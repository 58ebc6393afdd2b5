/*
 * Checks 320 x 200 pictures of palette indices against what the drawing code needs from them.
 * fullScreenIndices first makes sure that the picture's size and palette agree with the magazine
 * palette, so that an index means the same colour in both, and hands out the pixels. Those go to
 * checkPictureRegions, which compares indices with the colours each rectangle allows, and to
 * checkLabelContrast, which finds face and ink in each label band and measures their contrast. The
 * rectangles and bands are built from the layout constants below and chosen by name. Both checks
 * return their findings as RegionProblem lists instead of throwing.
 */
#include "core/PictureChecks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/SourceError.h"

namespace quill::tools {
namespace {

constexpr int kButtonCount = 10;
// A button's 19 rows and the black row below it make up the pitch of 20, and ten pitches fill the
// 200 rows exactly; the three constants have to change together.
constexpr int kButtonPitchRows = 20;
constexpr int kButtonRows = 19;
constexpr int kButtonLeft = 175;
constexpr int kButtonRight = 316;
// The lightest grey has the lower index because the palette's grey ramp darkens as the index
// rises.
constexpr int kButtonLightestGrey = 18;
constexpr int kButtonDarkestGrey = 27;
// The lane ends at the column just before the buttons, and the two start columns lie directly to
// its left, so the three areas touch without overlapping.
constexpr int kLaneLeft = 127;
constexpr int kLaneRight = 174;
constexpr int kArrowStartLeft = 125;
constexpr int kArrowStartRight = 126;
constexpr int kArrowStartTop = 1;
constexpr int kArrowStartBottom = 21;
// A button's label band: the rows from 4 to 14 below its top, from the first column right of
// its selector square to the last before the bevel's shade.
constexpr int kLabelBandLeft = 190;
constexpr int kLabelBandRight = 310;
constexpr int kLabelBandTopRow = 4;
constexpr int kLabelBandBottomRow = 14;
// The fewest pixels of one colour that make a label (the menu's labels have 103 to 209).
constexpr int kLeastInkPixels = 20;

// The article background: black above the bottom panel, where the pages are drawn; the
// panel's blue frame; black where the four level meters draw; the grey picture; the two
// yellow page arrows.
constexpr int kPanelTop = 150;
constexpr int kPanelBottom = 199;
constexpr int kPanelRight = 318;  // column 319 is black on every row
// Each meter covers its centre column and five columns on either side: centre 50 gives columns
// 45..55.
constexpr int kMeterCentres[] = {50, 100, 150, 200};
constexpr int kMeterHalfWidth = 5;
constexpr int kMeterTop = 154;     // the highest row a meter clears
constexpr int kMeterBottom = 194;  // the lowest mark, at full level
// Columns 258 and 307, on either side of the grey picture, are frame lines, and the arrows begin
// at 308; articleBackgroundRegions derives both lines from these constants.
constexpr int kGreyPictureLeft = 259;
constexpr int kGreyPictureRight = 306;
constexpr int kArrowsLeft = 308;
constexpr int kUpArrowTop = 153;
constexpr int kDownArrowTop = 183;
constexpr int kPageArrowRows = 14;
constexpr int kPanelBlueFirst = 151;
constexpr int kPanelBlueLast = 159;
constexpr int kArrowYellowFirst = 74;
constexpr int kArrowYellowLast = 79;
constexpr int kGreyPictureColours[] = {7, 8, 15};

// Both ends are included, so coloursFromTo(0, 0) holds the single colour 0. std::bitset::set
// throws for an index outside 0..255.
std::bitset<kPaletteEntries> coloursFromTo(int first, int last) {
  std::bitset<kPaletteEntries> colours;
  for (int colour = first; colour <= last; ++colour) {
    colours.set(static_cast<std::size_t>(colour));
  }
  return colours;
}

std::string span(int first, int last) { return std::to_string(first) + ".." + std::to_string(last); }

// Allows index 0 alone. Another palette entry that is also black, such as 224, counts as wrong
// here, since regions are checked by index and not by the colour shown.
PictureRegion blackRegion(std::string name, int left, int top, int right, int bottom) {
  return PictureRegion{std::move(name), left, top, right, bottom, coloursFromTo(0, 0), "black (entry 0)"};
}

PictureRegion blueRegion(std::string name, int left, int top, int right, int bottom) {
  return PictureRegion{std::move(name),
                       left,
                       top,
                       right,
                       bottom,
                       coloursFromTo(kPanelBlueFirst, kPanelBlueLast),
                       "blues " + span(kPanelBlueFirst, kPanelBlueLast)};
}

std::string placeOf(const PictureRegion& region) {
  return "columns " + span(region.left, region.right) + ", rows " + span(region.top, region.bottom);
}

std::string bandPlace(const LabelBand& band) {
  return "columns " + span(band.left, band.right) + ", rows " + span(band.top, band.bottom);
}

// Undoes the sRGB curve, giving light intensity from 0 to 1. Dividing by 63 is the same as scaling
// to 255 and dividing by 255. Components 0..2 fall in the linear part (2 / 63 is about 0.032), 3
// and up in the power part; 21, a third of full scale, comes out at about 0.091.
double linearComponent(std::uint8_t sixBit) {
  const double value = sixBit / static_cast<double>(kMaxComponent);
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

std::string ratioText(double ratio) {
  // A contrast ratio is at most 21, so the longest text is "21.00:1" and fits with room to spare.
  char text[16];
  std::snprintf(text, sizeof text, "%.2f:1", ratio);
  return text;
}

std::string colourText(const PaletteTable& palette, int index) {
  return std::to_string(index) + " " + describeRgb(palette.entries[static_cast<std::size_t>(index)]);
}

using ColourCounts = std::array<int, kPaletteEntries>;

int countOf(const ColourCounts& counts, int colour) { return counts[static_cast<std::size_t>(colour)]; }

int mostCommonColour(const ColourCounts& counts) {
  int best = 0;
  for (int colour = 1; colour < kPaletteEntries; ++colour) {
    // The strict comparison keeps the lower index when two colours are equally common.
    best = countOf(counts, colour) > countOf(counts, best) ? colour : best;
  }
  return best;
}

// Of the colours other than the face that cover at least kLeastInkPixels, the one that stands
// out most from the face (a dithered face's other shades stand out least); -1 if none does.
int inkColour(const ColourCounts& counts, const PaletteTable& palette, int face) {
  // A ratio is at least 1, so starting from 0 lets any colour with enough pixels become the ink,
  // even one that looks the same as the face; checkLabelContrast then reports its low contrast. On
  // a tie the lower index stays.
  int ink = -1;
  double inkRatio = 0.0;
  for (int colour = 0; colour < kPaletteEntries; ++colour) {
    if (colour == face || countOf(counts, colour) < kLeastInkPixels) {
      continue;
    }
    const double ratio = contrastRatio(palette.entries[static_cast<std::size_t>(face)],
                                       palette.entries[static_cast<std::size_t>(colour)]);
    if (ratio > inkRatio) {
      ink = colour;
      inkRatio = ratio;
    }
  }
  return ink;
}

}  // namespace

std::vector<std::array<std::uint8_t, 3>> pngPaletteOf(const PaletteTable& palette) {
  std::vector<std::array<std::uint8_t, 3>> colours;
  for (const Rgb6& entry : palette.entries) {
    colours.push_back({eightBitComponent(entry.red), eightBitComponent(entry.green), eightBitComponent(entry.blue)});
  }
  return colours;
}

std::vector<std::uint8_t> fullScreenIndices(const IndexedPicture& picture, const PaletteTable& palette) {
  if (picture.width != kPictureWidth || picture.height != kPictureHeight) {
    throw SourceError(0, "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                             " pixels; it must be 320 x 200");
  }
  // Has to come before the loop, which uses the picture's palette index on the 256 magazine
  // entries.
  if (picture.palette.size() > static_cast<std::size_t>(kPaletteEntries)) {
    throw SourceError(0, "the picture's palette holds more than 256 colours");
  }
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    const auto& colour = picture.palette[i];
    // The comparison is made on 6-bit values, so different ways of widening agree: 168 and 170
    // both narrow to 42. It goes index by index, because the same colours in another order would
    // make the pixels point at the wrong registers.
    const Rgb6 asRegisters{sixBitComponent(colour[0]), sixBitComponent(colour[1]), sixBitComponent(colour[2])};
    if (!(asRegisters == palette.entries[i])) {
      throw SourceError(0, "palette entry " + std::to_string(i) + " of the picture is " + describeRgb(asRegisters) +
                               " (6-bit); the magazine palette has " + describeRgb(palette.entries[i]) +
                               ": the picture must be drawn in the magazine palette, in its order");
    }
  }
  // The number of indices is not tested here; checkPictureRegions does that.
  return picture.indices;
}

std::vector<PictureRegion> menuPictureRegions() {
  std::vector<PictureRegion> regions;
  for (int button = 0; button < kButtonCount; ++button) {
    // Sections are numbered from 1 in messages but from 0 in the arithmetic: section 4 is button
    // 3, with its top at row 60, its face on rows 60..78 and its black row at 79.
    const int top = button * kButtonPitchRows;
    const std::string section = "section " + std::to_string(button + 1);
    regions.push_back(PictureRegion{"the button of " + section, kButtonLeft, top, kButtonRight, top + kButtonRows - 1,
                                    coloursFromTo(kButtonLightestGrey, kButtonDarkestGrey),
                                    "greys " + span(kButtonLightestGrey, kButtonDarkestGrey)});
    regions.push_back(blackRegion("the black row below the button of " + section, kButtonLeft, top + kButtonRows,
                                  kButtonRight, top + kButtonRows));
  }
  regions.push_back(blackRegion("the arrow's lane", kLaneLeft, 0, kLaneRight, kPictureHeight - 1));
  regions.push_back(
      blackRegion("the arrow's start columns", kArrowStartLeft, kArrowStartTop, kArrowStartRight, kArrowStartBottom));
  return regions;
}

std::vector<PictureRegion> articleBackgroundRegions() {
  // The vertical frame lines and the grey picture use the inner rows 151..198, leaving the corners
  // to the top and bottom frame rows, so that one wrong pixel is not reported for two regions.
  const int innerTop = kPanelTop + 1;
  const int innerBottom = kPanelBottom - 1;
  std::vector<PictureRegion> regions;
  regions.push_back(blackRegion("the page area", 0, 0, kPictureWidth - 1, kPanelTop - 1));
  // The frame rows stop at column 318, because column 319 must be black and has a region of its
  // own.
  regions.push_back(blueRegion("the panel's top frame row", 0, kPanelTop, kPanelRight, kPanelTop));
  regions.push_back(blueRegion("the panel's bottom frame row", 0, kPanelBottom, kPanelRight, kPanelBottom));
  regions.push_back(blueRegion("the panel's left frame line", 0, innerTop, 0, innerBottom));
  regions.push_back(blueRegion("the frame line left of the grey picture", kGreyPictureLeft - 1, innerTop,
                               kGreyPictureLeft - 1, innerBottom));
  regions.push_back(
      blueRegion("the frame line left of the arrows", kArrowsLeft - 1, innerTop, kArrowsLeft - 1, innerBottom));
  regions.push_back(blackRegion("column 319", kPictureWidth - 1, kPanelTop, kPictureWidth - 1, kPictureHeight - 1));
  int meterNumber = 1;
  for (int centre : kMeterCentres) {
    regions.push_back(blackRegion("the meter of channel " + std::to_string(meterNumber++), centre - kMeterHalfWidth,
                                  kMeterTop, centre + kMeterHalfWidth, kMeterBottom));
  }
  std::bitset<kPaletteEntries> greys;
  for (int grey : kGreyPictureColours) {
    greys.set(static_cast<std::size_t>(grey));
  }
  // The text is written by hand, so it has to be changed along with kGreyPictureColours; the blue
  // and yellow texts are built from their constants.
  regions.push_back(PictureRegion{"the grey picture", kGreyPictureLeft, innerTop, kGreyPictureRight, innerBottom, greys,
                                  "greys 7, 8 and 15"});
  const auto yellowRegion = [](std::string name, int top) {
    return PictureRegion{std::move(name),
                         kArrowsLeft,
                         top,
                         kPanelRight,
                         top + kPageArrowRows - 1,
                         coloursFromTo(kArrowYellowFirst, kArrowYellowLast),
                         "yellows " + span(kArrowYellowFirst, kArrowYellowLast)};
  };
  regions.push_back(yellowRegion("the up arrow", kUpArrowTop));
  regions.push_back(yellowRegion("the down arrow", kDownArrowTop));
  return regions;
}

std::optional<std::vector<PictureRegion>> pictureRegionsNamed(std::string_view name) {
  if (name == "menu") {
    return menuPictureRegions();
  }
  if (name == "article") {
    return articleBackgroundRegions();
  }
  // An empty optional lets a caller tell an unknown name from a known set of regions.
  return std::nullopt;
}

std::vector<RegionProblem> checkPictureRegions(const std::vector<std::uint8_t>& pixels,
                                               const std::vector<PictureRegion>& regions) {
  std::vector<RegionProblem> problems;
  // The loops below index the pixels without a bounds check, so a picture of the wrong size ends
  // the check here with a single problem. Regions themselves must lie within 320 x 200.
  if (pixels.size() != static_cast<std::size_t>(kPictureWidth) * kPictureHeight) {
    problems.push_back(
        {"the whole picture", 0, 0, 0, 0, "the picture holds " + std::to_string(pixels.size()) + " pixels, not 64000"});
    return problems;
  }
  for (const PictureRegion& region : regions) {
    RegionProblem problem;
    for (int y = region.top; y <= region.bottom; ++y) {
      for (int x = region.left; x <= region.right; ++x) {
        const std::uint8_t colour = pixels[static_cast<std::size_t>(y) * kPictureWidth + static_cast<std::size_t>(x)];
        // A pixel is one byte and the set has 256 bits, so test cannot go out of range.
        if (region.allowedColours.test(colour)) {
          continue;
        }
        // The old value is compared and then raised, so the position and colour are those of the
        // first wrong pixel, while the count goes on through the whole region.
        if (problem.wrongPixels++ == 0) {
          problem.x = x;
          problem.y = y;
          problem.colour = colour;
        }
      }
    }
    if (problem.wrongPixels > 0) {
      problem.region = region.name;
      problem.message = "pixel (" + std::to_string(problem.x) + ", " + std::to_string(problem.y) + ") of " +
                        region.name + " (" + placeOf(region) + ") has colour " + std::to_string(problem.colour) +
                        "; that region takes " + region.allowedText + " only (" + std::to_string(problem.wrongPixels) +
                        " wrong pixel" + (problem.wrongPixels == 1 ? "" : "s") + " there)";
      problems.push_back(std::move(problem));
    }
  }
  return problems;
}

std::vector<LabelBand> menuLabelBands() {
  std::vector<LabelBand> bands;
  for (int button = 0; button < kButtonCount; ++button) {
    // Bands use the same pitch as menuPictureRegions, so they move with the buttons: the band of
    // section 2 covers rows 24..34.
    const int top = button * kButtonPitchRows;
    bands.push_back(LabelBand{"the label of the button of section " + std::to_string(button + 1), kLabelBandLeft,
                              top + kLabelBandTopRow, kLabelBandRight, top + kLabelBandBottomRow});
  }
  return bands;
}

std::vector<LabelBand> pictureLabelBandsNamed(std::string_view name) {
  // An article picture and an unknown name both give an empty list, with which checkLabelContrast
  // finds nothing; a wrong name shows up in pictureRegionsNamed instead.
  return name == "menu" ? menuLabelBands() : std::vector<LabelBand>{};
}

double relativeLuminance(const Rgb6& colour) {
  // The weights add up to 1, so black gives 0 and full white gives 1.
  return 0.2126 * linearComponent(colour.red) + 0.7152 * linearComponent(colour.green) +
         0.0722 * linearComponent(colour.blue);
}

double contrastRatio(const Rgb6& first, const Rgb6& second) {
  const double a = relativeLuminance(first);
  const double b = relativeLuminance(second);
  // Taking the larger and the smaller value makes the order of the colours irrelevant. The 0.05
  // keeps the divisor above zero and bounds the result to 1..21: white on black is 1.05 / 0.05 =
  // 21, and black on the grey (38, 38, 38) is about 7.4.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Counts the band's colours first and looks for a position afterwards, since the ink is known only
// once the whole band has been counted. The size of `pixels` is not tested here, so the caller
// must have done so, as checkLabelContrast does.
LabelContrast measureLabelContrast(const std::vector<std::uint8_t>& pixels, const PaletteTable& palette,
                                   const LabelBand& band) {
  ColourCounts counts{};
  for (int y = band.top; y <= band.bottom; ++y) {
    for (int x = band.left; x <= band.right; ++x) {
      ++counts[pixels[static_cast<std::size_t>(y) * kPictureWidth + static_cast<std::size_t>(x)]];
    }
  }
  LabelContrast result;
  result.face = mostCommonColour(counts);
  result.ink = inkColour(counts, palette, result.face);
  // Without ink the result keeps its defaults apart from the face: ratio 1.0 and position (0, 0),
  // which is not a place in the band.
  if (result.ink < 0) {
    return result;
  }
  result.inkPixels = countOf(counts, result.ink);
  result.ratio = contrastRatio(palette.entries[static_cast<std::size_t>(result.face)],
                               palette.entries[static_cast<std::size_t>(result.ink)]);
  // The ink covers at least kLeastInkPixels of this same band, so the scan finds a pixel and
  // returns from inside the loops.
  for (int y = band.top; y <= band.bottom; ++y) {
    for (int x = band.left; x <= band.right; ++x) {
      if (pixels[static_cast<std::size_t>(y) * kPictureWidth + static_cast<std::size_t>(x)] == result.ink) {
        result.firstInkX = x;
        result.firstInkY = y;
        return result;
      }
    }
  }
  return result;
}

std::vector<RegionProblem> checkLabelContrast(const std::vector<std::uint8_t>& pixels, const PaletteTable& palette,
                                              const std::vector<LabelBand>& bands) {
  std::vector<RegionProblem> problems;
  if (pixels.size() != static_cast<std::size_t>(kPictureWidth) * kPictureHeight) {
    return problems;  // checkPictureRegions reports the size
  }
  for (const LabelBand& band : bands) {
    const LabelContrast label = measureLabelContrast(pixels, palette, band);
    const std::string where = band.name + " (" + bandPlace(band) + ")";
    // Tested before the ratio, because a band without a label has the default ratio 1.0 and would
    // otherwise be reported as low contrast with ink -1. Having no ink pixel to point at, the
    // problem gives the band's top left corner and the face colour, with a count of 0.
    if (label.ink < 0) {
      problems.push_back({band.name, band.left, band.top, label.face, 0,
                          where + " holds no label: no colour but the face's, " + colourText(palette, label.face) +
                              ", covers " + std::to_string(kLeastInkPixels) + " pixels"});
    } else if (label.ratio < kMinimumLabelContrast) {
      // The count passed as wrongPixels is the number of ink pixels in the band, as the whole
      // label is at fault and not single pixels.
      problems.push_back({band.name, label.firstInkX, label.firstInkY, label.ink, label.inkPixels,
                          where + ": the ink " + colourText(palette, label.ink) + " on the face " +
                              colourText(palette, label.face) + " has a contrast of " + ratioText(label.ratio) +
                              ", below the " + ratioText(kMinimumLabelContrast) + " a label needs to be read"});
    }
  }
  return problems;
}

}  // namespace quill::tools
