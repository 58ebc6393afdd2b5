#include "picture/menu-art/MenuArt.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/SectionTable.h"
#include "core/ToolFiles.h"
#include "picture/drawing/MagazineRamps.h"
#include "picture/drawing/PixelFont.h"

namespace quill::pictureart {
namespace {

// Button greys: 18 is the lightest the buttons take, 27 the darkest. The labels are the
// darkest on the lightest, the one pair of the ramp that reads at a glance (4.9:1): the face
// stays 18 round the label and turns to 19 and 20 only along its lower edge.
constexpr Ramp kButtonFace{18, 3};         // greys 52, 48, 45
constexpr double kFaceShadeTop = -1.875;   // 18 down to the row below the label ...
constexpr double kFaceShadeBottom = 0.75;  // ... then 19 and 20 along the bottom
constexpr int kBevelLight = 18;
constexpr int kBevelSoft = 18;
constexpr int kBevelShade = 24;
constexpr int kBevelDark = 27;
constexpr int kNotchFill = 23;
constexpr int kNotchShade = 26;
constexpr int kLabelInk = 27;

constexpr int kArtLeft = 0;
constexpr int kArtRight = 124;  // columns 125 on belong to the arrow and the buttons
constexpr int kButtonLeft = 175;
constexpr int kButtonRight = 316;
constexpr int kButtonRows = 19;
// One row more than a button is high, which leaves an undrawn row between neighbours. Ten buttons
// use rows 0 to 198, so an eleventh would fall off the canvas.
constexpr int kButtonPitch = 20;

constexpr double kPi = 3.14159265358979323846;

double square(double v) { return v * v; }

// A fixed pseudo-random number for a pixel, the same on every run.
unsigned pixelHash(int x, int y) {
  // Unsigned arithmetic makes the overflow wrap in a defined way. The shifts fold high bits into
  // the low ones, which matters because callers take small remainders of the result.
  unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

double distanceToSegment(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  // The place of the nearest point along the segment, held to its ends, so that a stroke gets
  // round caps. The two ends must differ, or this divides zero by zero.
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// ---- backdrop -------------------------------------------------------------------------

void drawBackdrop(Canvas& canvas) {
  for (int y = 0; y < kCanvasHeight; ++y) {
    for (int x = kArtLeft; x <= kArtRight; ++x) {
      canvas.set(x, y, ditheredShade(kNight, 0.08 + 0.42 * y / (kCanvasHeight - 1), x, y));
      const unsigned h = pixelHash(x, y);
      if (h % 173 == 0) {
        canvas.set(x, y, (h >> 9) % 3 == 0 ? kWhite : kNight.last() - static_cast<int>((h >> 12) % 4));
      }
    }
  }
}

// Horizontal bar lit in its middle row, as the copper bars of the time.
void drawCopperBar(Canvas& canvas, int top, int rows, const Ramp& ramp) {
  const double middle = (rows - 1) / 2.0;
  for (int r = 0; r < rows; ++r) {
    // The added 1 keeps the outer rows from falling to the ramp's darkest entry: five rows get
    // 1/3, 2/3, 1, 2/3 and 1/3.
    const double light = 1.0 - std::abs(r - middle) / (middle + 1.0);
    for (int x = kArtLeft; x <= kArtRight; ++x) {
      canvas.set(x, top + r, ditheredShade(ramp, light, x, top + r));
    }
  }
}

void drawSparkle(Canvas& canvas, int x, int y, int arm) {
  for (int d = 1; d <= arm; ++d) {
    const int colour = d == arm ? kPastelIce : kPastelAqua;
    canvas.set(x - d, y, colour);
    canvas.set(x + d, y, colour);
    canvas.set(x, y - d, colour);
    canvas.set(x, y + d, colour);
  }
  canvas.set(x, y, kWhite);
}

// ---- logo -----------------------------------------------------------------------------

constexpr double kLogoStroke = 6.5;
constexpr int kLogoHeight = 30;
constexpr double kLogoShear = 0.22;  // columns of slant per row

// A letter's shape is tested in its own upright box, with (0, 0) at the top left. The slant and
// the letter's place in the word are already taken out by logoCovers.
struct LogoLetter {
  int width;
  bool (*covers)(double x, double y, double width, double height);
};

// An elliptical ring that stops 3 rows above the foot, joined by a slanting tail. At 24 x 30 the
// outer half axes are 12 and 13.5 and the hole's are 5.5 and 7; only the tail reaches the last
// rows.
bool letterQ(double x, double y, double w, double h) {
  const double a = w / 2;
  const double b = (h - 3) / 2;
  const double ring = square((x - a) / a) + square((y - b) / b);
  const double hole = square((x - a) / (a - kLogoStroke)) + square((y - b) / (b - kLogoStroke));
  return (ring <= 1.0 && hole > 1.0) ||
         distanceToSegment(x, y, w * 0.55, h * 0.62, w - 1.5, h - 1.5) <= kLogoStroke * 0.45;
}

// Two upright stems down to bowlTop, then the lower half of a ring. At width 22 the radius is 11,
// so in a height of 30 the bowl starts at 19 and both parts meet with the same stroke.
bool letterU(double x, double y, double w, double h) {
  const double radius = w / 2;
  const double bowlTop = h - radius;
  if (y < bowlTop) {
    return x < kLogoStroke || x >= w - kLogoStroke;
  }
  const double distance = std::hypot(x - radius, y - bowlTop);
  return distance <= radius && distance >= radius - kLogoStroke;
}

bool letterI(double x, double, double w, double) { return x >= 0.0 && x < w; }

bool letterL(double x, double y, double, double h) { return x < kLogoStroke || y >= h - kLogoStroke; }

constexpr LogoLetter kLogoLetters[] = {{24, letterQ}, {22, letterU}, {7, letterI}, {18, letterL}, {18, letterL}};
constexpr int kLogoGap = 4;

int logoWidth() {
  // Starting one gap below zero cancels the gap added after the last letter. The widths give 89,
  // the four gaps 16 and the slant 7, so the logo is 112 columns wide.
  int width = -kLogoGap;
  for (const LogoLetter& letter : kLogoLetters) width += letter.width + kLogoGap;
  return width + static_cast<int>(std::ceil(kLogoShear * kLogoHeight));
}

bool logoCovers(int x, int y) {
  if (y < 0 || y >= kLogoHeight) return false;
  // Undoes the slant at the pixel's centre. The foot row is not shifted, while the top row is
  // moved 0.22 * 29 = 6.38 columns to the right, so the first letter begins there at x = 6. Any x
  // is allowed, which the neighbour tests in logoPixel rely on.
  const double u = x + 0.5 - kLogoShear * (kLogoHeight - 1 - y);
  const double v = y + 0.5;
  double left = 0;
  for (const LogoLetter& letter : kLogoLetters) {
    if (u >= left && u < left + letter.width) {
      return letter.covers(u - left, v, letter.width, kLogoHeight);
    }
    left += letter.width + kLogoGap;
  }
  return false;
}

// Gold chrome: pale at the top, a dark horizon line just below the middle, warming again
// towards the foot of the letters.
int logoFill(int x, int y) {
  const double t = static_cast<double>(y) / (kLogoHeight - 1);
  // The two gradients do not meet: row 15 is still near the middle of the ramp, and row 16 drops
  // to about 0.08. That jump is the horizon line.
  if (t < 0.55) {
    return ditheredShade(kGold, 1.0 - 0.5 * t / 0.55, x, y);
  }
  return ditheredShade(kGold, 0.08 + 0.65 * (t - 0.55) / 0.45, x, y);
}

// The logo's colour at (x, y) of its box: the letters lit from the top left, a dark
// outline round them and a purple drop shadow; -1 where the backdrop shows.
int logoPixel(int x, int y) {
  if (logoCovers(x, y)) {
    // The order of these tests decides pixels that lie on several edges: the bright upper edge
    // wins over the dark lower one, and both over the softer left edge.
    if (!logoCovers(x - 1, y - 1) && !logoCovers(x, y - 1)) return kYellow.last();
    if (!logoCovers(x + 1, y + 1) && !logoCovers(x, y + 1)) return kOrange.first;
    if (!logoCovers(x - 1, y) || !logoCovers(x, y - 1)) return kYellow.last() - 1;
    return logoFill(x, y);
  }
  // The outline is tested before the shadow, so it stays unbroken where the two overlap. It takes
  // in all eight neighbours, diagonals included.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (logoCovers(x + dx, y + dy)) return kViolet.first;
    }
  }
  if (logoCovers(x - 3, y - 3) || logoCovers(x - 2, y - 2)) return kViolet.first + 4;
  return -1;
}

void drawLogo(Canvas& canvas, int top) {
  const int width = logoWidth();
  const int left = kArtLeft + (kArtRight - kArtLeft + 1 - width) / 2;
  // The margins make room for the outline, 1 pixel on each side, and the shadow, 3 pixels to the
  // right and down. A larger shadow offset needs a larger margin here, or it is cut off.
  for (int y = -2; y < kLogoHeight + 4; ++y) {
    for (int x = -2; x < width + 4; ++x) {
      const int colour = logoPixel(x, y);
      if (colour >= 0) canvas.set(left + x, top + y, colour);
    }
  }
  drawSparkle(canvas, left + 9, top + 3, 3);
  drawSparkle(canvas, left + width - 12, top + kLogoHeight - 5, 2);
}

// ---- sunset panel with the quill --------------------------------------------------------

struct Box {
  // Both ends belong to the box, hence the + 1 in width and height.
  int left, top, right, bottom;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Touches only the outer two pixels on each side. A caller may fill the box first, as
// drawIssuePlate does, or keep its content two pixels in, as drawSunsetPanel does.
void drawBevelFrame(Canvas& canvas, const Box& box) {
  for (int x = box.left; x <= box.right; ++x) {
    canvas.set(x, box.top, kSteel.last());
    canvas.set(x, box.top + 1, kSteel.first + 9);
    canvas.set(x, box.bottom - 1, kSteel.first + 5);
    canvas.set(x, box.bottom, kSteel.first + 1);
  }
  for (int y = box.top; y <= box.bottom; ++y) {
    canvas.set(box.left, y, kSteel.last() - 1);
    canvas.set(box.left + 1, y, kSteel.first + 8);
    canvas.set(box.right - 1, y, kSteel.first + 5);
    canvas.set(box.right, y, kSteel.first + 2);
  }
}

// The horizon is the first row of the sea, and the sun's centre lies on its upper edge. All values
// are canvas coordinates, not offsets into the panel.
struct SunsetLayout {
  Box inner;
  int horizon;
  double sunX;
  double sunRadius;
};

int skyColour(const SunsetLayout& s, int x, int y) {
  // Callers must stay at or below the panel's top row: a negative t has no real power of 1.2. The
  // exponent holds the dark end longer, so halfway down the shade is about 0.44.
  const double t = static_cast<double>(y - s.inner.top) / (s.horizon - s.inner.top);
  return ditheredShade(kSunset, std::pow(t, 1.2), x, y);
}

// The sun sinks behind the hills; its lower half is cut by bands that widen downwards.
bool sunCovers(const SunsetLayout& s, int x, int y) {
  const double dx = x + 0.5 - s.sunX;
  const double dy = y + 0.5 - s.horizon;
  if (dy > 0 || dx * dx + dy * dy > s.sunRadius * s.sunRadius) return false;
  const int aboveHorizon = s.horizon - y;
  // Whole bands 22 or more rows above the horizon; below, each band of 5 loses 1, 2, ... rows.
  const int gap = std::max(0, (26 - aboveHorizon) / 5);
  // Row 16 above the horizon has a gap of (26 - 16) / 5 = 2 and a remainder of 1, so the sky shows
  // through; row 17 has a gap of 1 and a remainder of 2, so it belongs to the sun.
  return aboveHorizon % 5 >= gap;
}

int sunColour(const SunsetLayout& s, int x, int y) {
  const double t = (s.horizon - y) / s.sunRadius;  // 1 at the top of the sun
  return ditheredShade(kFire, 0.55 + 0.42 * t, x, y);
}

double farRidge(const SunsetLayout& s, int x) {
  return s.horizon - (7 + 4 * std::sin(x * 0.13) + 3 * std::sin(x * 0.29 + 1.0) + 1.5 * std::sin(x * 0.71));
}

double nearRidge(const SunsetLayout& s, int x) {
  // Cutting off the negative half of the wave leaves flat ground, and squaring eases the slope
  // into it. In the present panel this gives one hill, highest near column 36 and flat from column
  // 72 on, so the low sun beside it stays in view.
  const double rise = std::max(0.0, std::sin((x - s.inner.left) * 0.045 + 0.2));
  return s.horizon - (2 + 9 * rise * rise + 1.5 * std::sin(x * 0.5));
}

int seaColour(const SunsetLayout& s, int x, int y) {
  const double depth = static_cast<double>(y - s.horizon) / (s.inner.bottom - s.horizon);
  const int row = y - s.horizon;
  // The sun's path on the water: short streaks, narrower with distance from the horizon.
  const double halfWidth = s.sunRadius * (0.9 - 0.5 * depth) * (0.6 + 0.4 * ((pixelHash(row, 7) % 100) / 100.0));
  if (row % 2 == 1 && std::abs(x + 0.5 - s.sunX) < halfWidth && (pixelHash(x / 3, y) % 5) != 0) {
    return ditheredShade(kFire, 0.75 - 0.35 * depth, x, y);
  }
  if (row % 3 == 0 && pixelHash(x / 4, y) % 4 == 0) {
    return ditheredShade(kSunset, 0.55 - 0.3 * depth, x, y);
  }
  return ditheredShade(kSunset, 0.32 * (1.0 - depth), x, y);
}

int sceneColour(const SunsetLayout& s, int x, int y) {
  if (y >= s.horizon) return seaColour(s, x, y);
  if (y >= nearRidge(s, x)) return ditheredShade(kViolet, 0.05 + 0.04 * (y - nearRidge(s, x)) / 8.0, x, y);
  if (y >= farRidge(s, x)) return ditheredShade(kViolet, 0.18 + 0.25 * (y - farRidge(s, x)) / 14.0, x, y);
  if (sunCovers(s, x, y)) return sunColour(s, x, y);
  return skyColour(s, x, y);
}

// The quill, as it lies across the picture: from the nib at the lower left to the tip.
struct Quill {
  double nibX, nibY, tipX, tipY;
};

// What the quill shows at a pixel: nothing, the shaft, the inked nib, or a vane with its
// shade (0 at the shaft, 1 at the edge) and whether it is one of the darker barb lines.
struct QuillSample {
  // The fields across and barbLine mean something only for kVane; upperVane may be set even when
  // part stays kNone.
  enum Part { kNone, kShaft, kNib, kVane } part = kNone;
  bool upperVane = false;
  double across = 0;
  bool barbLine = false;
};

QuillSample sampleQuill(const Quill& q, double x, double y) {
  const double ax = q.tipX - q.nibX;
  const double ay = q.tipY - q.nibY;
  const double length = std::hypot(ax, ay);
  const double ex = ax / length;
  const double ey = ay / length;
  const double along = ((x - q.nibX) * ex + (y - q.nibY) * ey);
  const double u = along / length;
  if (u < 0 || u > 1) return {};
  const double side = -(x - q.nibX) * ey + (y - q.nibY) * ex;  // negative: above the shaft
  const double d = side + length * 0.07 * std::sin(kPi * u);   // the shaft bows upwards
  QuillSample sample;
  if (u < 0.09) {
    if (std::abs(d) <= 1.3 * u / 0.09 + 0.2) sample.part = QuillSample::kNib;
    return sample;
  }
  if (std::abs(d) <= 0.55 + 0.5 * (1 - u)) {
    sample.part = QuillSample::kShaft;
    return sample;
  }
  const double vaneStart = 0.24;
  if (u < vaneStart) return sample;
  const double v = (u - vaneStart) / (1 - vaneStart);
  sample.upperVane = d < 0;
  const double maxWidth = sample.upperVane ? 12.0 : 7.5;
  const double width = maxWidth * std::pow(std::sin(kPi * std::pow(v, 0.8)), 0.7) * (1 - 0.15 * v);
  if (std::abs(d) > width) return sample;
  // Barbs run from the shaft out towards the tip; a few splits open the vane's edge.
  const double barb = along - std::abs(d) * 1.1;
  const double splitAt[] = {0.42, 0.61, 0.83};
  for (double split : splitAt) {
    if (std::abs(barb - (vaneStart + split * (1 - vaneStart)) * length) < 0.8 && std::abs(d) > width * 0.45) {
      return sample;
    }
  }
  sample.part = QuillSample::kVane;
  sample.across = std::abs(d) / width;
  sample.barbLine = std::fmod(barb + length, 3.2) < 1.0;
  return sample;
}

int quillColour(const QuillSample& sample, int x, int y) {
  switch (sample.part) {
    case QuillSample::kNib: return kNight.first + 1;
    case QuillSample::kShaft: return kYellow.last();
    case QuillSample::kVane: {
      const double base = sample.upperVane ? 0.98 - 0.3 * sample.across : 0.8 - 0.3 * sample.across;
      return ditheredShade(kViolet, sample.barbLine ? base - 0.22 : base, x, y);
    }
    case QuillSample::kNone: break;
  }
  return -1;
}

void drawSunsetPanel(Canvas& canvas, const Box& box) {
  drawBevelFrame(canvas, box);
  SunsetLayout s;
  s.inner = Box{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
  s.horizon = s.inner.top + s.inner.height() * 62 / 100;
  s.sunX = s.inner.left + s.inner.width() * 0.64;
  s.sunRadius = 24;
  const Quill quill{s.inner.left + 10.0, s.inner.bottom - 5.0, s.inner.right - 6.0, s.inner.top + 6.0};
  std::vector<QuillSample> samples(static_cast<std::size_t>(s.inner.width() * s.inner.height()));
  const auto sampleAt = [&](int x, int y) -> QuillSample {
    if (x < s.inner.left || x > s.inner.right || y < s.inner.top || y > s.inner.bottom) return {};
    return samples[static_cast<std::size_t>((y - s.inner.top) * s.inner.width() + (x - s.inner.left))];
  };
  for (int y = s.inner.top; y <= s.inner.bottom; ++y) {
    for (int x = s.inner.left; x <= s.inner.right; ++x) {
      samples[static_cast<std::size_t>((y - s.inner.top) * s.inner.width() + (x - s.inner.left))] =
          sampleQuill(quill, x + 0.5, y + 0.5);
    }
  }
  for (int y = s.inner.top; y <= s.inner.bottom; ++y) {
    for (int x = s.inner.left; x <= s.inner.right; ++x) {
      const QuillSample here = sampleAt(x, y);
      int colour = sceneColour(s, x, y);
      if (here.part != QuillSample::kNone) {
        colour = quillColour(here, x, y);
        // A dark rim where the vane meets the scene keeps the quill off the sky.
        if (here.part == QuillSample::kVane &&
            (sampleAt(x - 1, y).part == QuillSample::kNone || sampleAt(x + 1, y).part == QuillSample::kNone ||
             sampleAt(x, y - 1).part == QuillSample::kNone || sampleAt(x, y + 1).part == QuillSample::kNone)) {
          colour = kViolet.first + 6;
        }
      }
      canvas.set(x, y, colour);
    }
  }
}

// ---- issue plate and tagline ----------------------------------------------------------

int centredLeft(std::string_view text, int scale) {
  // Centres on the art columns, not on a box. The issue plate spans columns 10 to 114 and shares
  // their middle, 62; if it moves sideways, its text stays behind.
  return kArtLeft + (kArtRight - kArtLeft + 1 - textWidth(text, scale)) / 2;
}

void drawIssuePlate(Canvas& canvas, const Box& box) {
  for (int y = box.top; y <= box.bottom; ++y) {
    const double t = static_cast<double>(y - box.top) / (box.height() - 1);
    for (int x = box.left; x <= box.right; ++x) {
      canvas.set(x, y, ditheredShade(kSteel, 0.72 - 0.45 * t, x, y));
    }
  }
  drawBevelFrame(canvas, box);
  constexpr std::string_view kIssue = "ISSUE 1";
  constexpr int kScale = 2;
  const int top = box.top + (box.height() - kGlyphHeight * kScale) / 2;
  drawShadowedText(
      canvas, centredLeft(kIssue, kScale), top, kIssue, kScale,
      [&](int dx, int dy) { return ditheredShade(kFire, 0.97 - 0.5 * dy / (kGlyphHeight * kScale - 1.0), dx, dy); },
      kNight.first);
}

void drawTagline(Canvas& canvas, int top) {
  constexpr std::string_view kLines[] = {"THE DISK MAGAZINE", "FOR THE PC SCENE"};
  constexpr int kColours[] = {kPastelLemon, kPastelPink};
  for (int i = 0; i < 2; ++i) {
    const int colour = kColours[i];
    drawShadowedText(
        canvas, centredLeft(kLines[i], 1), top + i * 10, kLines[i], 1, [colour](int, int) { return colour; },
        kNight.first);
  }
}

// ---- section buttons ------------------------------------------------------------------

void drawButton(Canvas& canvas, int top, std::string_view label) {
  const int bottom = top + kButtonRows - 1;
  drawButtonBox(canvas, kButtonLeft, top, kButtonRight, bottom,
                {kButtonFace, kFaceShadeTop, kFaceShadeBottom, kBevelLight, kBevelSoft, kBevelShade, kBevelDark});
  // A small sunken square left of the label, as a selector.
  const int notchLeft = kButtonLeft + 6;
  const int notchTop = top + 6;
  canvas.fillRect(notchLeft, notchTop, notchLeft + 6, notchTop + 6, kNotchFill);
  for (int i = 0; i <= 6; ++i) {
    canvas.set(notchLeft + i, notchTop, kNotchShade);
    canvas.set(notchLeft, notchTop + i, kNotchShade);
    canvas.set(notchLeft + i, notchTop + 6, kBevelLight);
    canvas.set(notchLeft + 6, notchTop + i, kBevelLight);
  }
  const int labelAreaLeft = notchLeft + 10;
  const int labelAreaRight = kButtonRight - 6;
  const int labelLeft = labelAreaLeft + (labelAreaRight - labelAreaLeft + 1 - textWidth(label, 1)) / 2;
  canvas.text(labelLeft, top + 6, label, kLabelInk);
}

// The section table the build compiles (content/sections.table).
std::vector<tools::SectionSpec> tableSections() {
  try {
    return tools::parseSectionTable(tools::readWholeFile(QUILL_SECTION_TABLE));
  } catch (const tools::SourceError& error) {
    throw std::runtime_error(tools::describeAt(QUILL_SECTION_TABLE, error.line(), error.what()));
  }
}

// The buttons' labels are the section table's, top to bottom.
void drawButtons(Canvas& canvas) {
  int top = 0;
  for (const tools::SectionSpec& section : tableSections()) {
    drawButton(canvas, top, section.label);
    top += kButtonPitch;
  }
}

}  // namespace

Canvas drawMenuPicture() {
  Canvas canvas;
  // The backdrop comes first because it writes every pixel of the art columns and would wipe out
  // anything already there. The pieces below it have rows of their own: the logo with its outline
  // and shadow takes 5 to 40, for example, between bars at 0 to 2 and 42 to 46. Making one taller
  // means checking its neighbours.
  drawBackdrop(canvas);
  drawCopperBar(canvas, 0, 3, kBlue);
  drawLogo(canvas, 7);
  drawCopperBar(canvas, 42, 5, kMagenta);
  drawSunsetPanel(canvas, Box{4, 51, 120, 139});
  drawIssuePlate(canvas, Box{10, 146, 114, 167});
  drawTagline(canvas, 174);
  drawCopperBar(canvas, 195, 5, kBlue);
  drawButtons(canvas);
  return canvas;
}

}  // namespace quill::pictureart
