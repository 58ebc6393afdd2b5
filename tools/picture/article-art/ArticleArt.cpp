#include "picture/article-art/ArticleArt.h"

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "picture/drawing/MagazineRamps.h"
#include "picture/drawing/PixelFont.h"

namespace quill::pictureart {
namespace {

// The panel's layout. Rows 0..149 stay black for the pages. The build checks the fixed parts
// (articleBackgroundRegions in tools/core/PictureChecks.cpp): the frame in the blues, the
// meters' columns black on the rows they draw, the plate in greys 7, 8 and 15, the arrows in
// the yellows, column 319 black.
constexpr int kPanelTop = 150;
constexpr int kPanelBottom = 199;
constexpr int kPanelRight = 318;
constexpr int kPlateDivider = 258;
constexpr int kArrowDivider = 307;
constexpr int kMeterCentres[] = {50, 100, 150, 200};
constexpr int kMeterHalfWidth = 5;
constexpr int kMeterTop = 154;    // the highest row a meter clears
constexpr int kMarkTop = 173;     // the mark of a silent channel
constexpr int kMarkBottom = 194;  // the mark at full level
constexpr int kPlateLeft = kPlateDivider + 1;
constexpr int kPlateTop = kPanelTop + 1;
constexpr int kPlateSize = 48;
constexpr int kKeyLeft = kArrowDivider + 1;
constexpr int kKeyRight = kPanelRight;
constexpr int kKeyRows = 14;
constexpr int kUpKeyTop = 153;
constexpr int kDownKeyTop = 183;

// ---- frame ------------------------------------------------------------------------------

constexpr int kFrameLit = kBlue.first + 7;
constexpr int kFrameSide = kBlue.first + 6;
constexpr int kFrameDivider = kBlue.first + 5;
constexpr int kFrameShade = kBlue.first + 3;

// Lit along the top and the left, darker along the foot, as the menu's bars.
void drawFrame(Canvas& canvas) {
  for (int x = 0; x <= kPanelRight; ++x) {
    canvas.set(x, kPanelTop, kFrameLit);
    canvas.set(x, kPanelBottom, kFrameShade);
  }
  for (int y = kPanelTop + 1; y < kPanelBottom; ++y) {
    canvas.set(0, y, kFrameSide);
    canvas.set(kPlateDivider, y, kFrameDivider);
    canvas.set(kArrowDivider, y, kFrameDivider);
  }
}

// ---- the meters' windows, scales and channel numbers ---------------------------------------

constexpr int kWindowShade = kBlue.first + 3;
constexpr int kWindowLit = kBlue.first + 7;
constexpr int kTick = kBlue.first + 3;
constexpr int kTickEnd = kBlue.first + 7;
constexpr int kTickPitch = 3;
constexpr int kChannelNumber = kBlue.last();

// A window sunk into the panel round the meter's columns and rows, shaded on the top and
// left and lit on the foot and right, with ticks on both sides along the mark's travel
// (longer at its ends) and the channel's number to the upper left.
void drawMeterWindow(Canvas& canvas, int centre, int channel) {
  const int left = centre - kMeterHalfWidth - 1;
  const int right = centre + kMeterHalfWidth + 1;
  const int top = kMeterTop - 1;
  const int bottom = kMarkBottom + 1;
  for (int x = left; x <= right; ++x) {
    canvas.set(x, top, kWindowShade);
    canvas.set(x, bottom, kWindowLit);
  }
  for (int y = top + 1; y < bottom; ++y) {
    canvas.set(left, y, kWindowShade);
    canvas.set(right, y, kWindowLit);
  }
  for (int y = kMarkTop; y <= kMarkBottom; y += kTickPitch) {
    const bool end = y == kMarkTop || y == kMarkBottom;
    const int length = end ? 3 : 2;
    for (int d = 1; d <= length; ++d) {
      canvas.set(left - d, y, end ? kTickEnd : kTick);
      canvas.set(right + d, y, end ? kTickEnd : kTick);
    }
  }
  const std::string number = std::to_string(channel);
  drawShadowedText(
      canvas, left - 3 - textWidth(number, 1), kMeterTop + 2, number, 1, [](int, int) { return kChannelNumber; },
      kBlue.first);
}

// ---- the issue's name right of the meters, the key that leaves on the left ----------------

// Labels centred between two columns, with a deep blue drop shadow.
struct Label {
  std::string_view text;
  int left, right, top;
};

constexpr Label kIssueName{"QUILL", 210, 257, 166};
constexpr Label kIssueNumber{"ISSUE 1", 210, 257, 176};
constexpr Label kKeyHint[] = {{"ESC", 2, 33, 166}, {"MENU", 2, 33, 176}};
constexpr int kIssueNumberColour = kPastelLemon;
constexpr int kKeyHintColour = kBlue.first + 6;
constexpr int kLabelShadow = kBlue.first;

void drawLabel(Canvas& canvas, const Label& label, const std::function<int(int, int)>& fill) {
  const int left = label.left + (label.right - label.left + 1 - textWidth(label.text, 1)) / 2;
  drawShadowedText(canvas, left, label.top, label.text, 1, fill, kLabelShadow);
}

void drawLabels(Canvas& canvas) {
  drawLabel(canvas, kIssueName,
            [](int dx, int dy) { return ditheredShade(kGold, 1.0 - 0.6 * dy / (kGlyphHeight - 1.0), dx, dy); });
  drawLabel(canvas, kIssueNumber, [](int, int) { return kIssueNumberColour; });
  for (const Label& label : kKeyHint) {
    drawLabel(canvas, label, [](int, int) { return kKeyHintColour; });
  }
}

// ---- the plate: the issue's quill standing in an inkwell, beside a written sheet -----------

// One character a pixel: '.' the plate's face (grey 7), '#' dark grey (8), 'W' white (15),
// ':' the inkwell's shadow, dark and face greys in a checkerboard. The plate is lit from the
// upper left: white along its top and left edges, dark along the foot and right.
constexpr std::string_view kPlate[kPlateSize] = {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "W....................................###.......#",
    "W..................................##WWW#......#", "W................................##WW#W#.......#",
    "W..............................##WW.#WW#.......#", "W............................##WWWW#WW#........#",
    "W..........................##WWW.W#WWW#........#", "W........................##W#.WW.#..W#.........#",
    "W.......................#WWW#.WW#WWW#..........#", "W.....................##WW.WW.W#WWWW#..........#",
    "W....................#WWWW.WW.#...W#...........#", "W...................##WWWW.WW#WWWW#............#",
    "W..................#W#WWWW.W#WWW##.............#", "W.................#WW#W.WW.#..WW#..............#",
    "W................#WWWWW.WW#WWW##...............#", "W................#WWWWW.W#WWW#.................#",
    "W................#WWWWW.#.WW#..................#", "W................#WWWWW#WW##...................#",
    "W.................#WWW#WW#.....................#", "W.................#WW#W##......................#",
    "W..................##.#........................#", "W..................#...........................#",
    "W..........###########.........................#", "W.........#WWW#####WWW#........................#",
    "W.........#...........#........................#", "W.........#############........................#",
    "W...........#.#######..........................#", "W...........#.#######..........................#",
    "W...........#########..........................#", "W..........###########.........................#",
    "W........###############.......................#", "W......##W################.....................#",
    "W.....##W##################....................#", "W....##W####################...................#",
    "W...###W#W###################..................#", "W...###W###################.#..#############...#",
    "W...###W###################.#..#WWWWWWWWWWW#...#", "W...###W###################.#..#WWWWWWWWWWW#...#",
    "W...###W###################.#..#W....W....W#...#", "W...#######################.#.#WWWWWWWWWWWWW#..#",
    "W...#######################.#.#W...W.......W#..#", "W....#####################.#..#WWWWWWWWWWWWW#..#",
    "W.....#####################::#WW......W..W..W#.#", "W.......#################::::#WWWWWWWWWWWWWWW#.#",
    "W.......................:::::#WWWWWWWWWWWWWWW#.#", "W.......................:::::#################.#",
    "W..............................................#", "################################################",
};

int plateColour(char dot, int x, int y) {
  switch (dot) {
    case 'W': return kTextWhite;
    case '#': return kTextDarkGrey;
    case ':': return (x + y) % 2 == 0 ? kTextGrey : kTextDarkGrey;
    default: return kTextGrey;
  }
}

void drawPlate(Canvas& canvas) {
  for (int y = 0; y < kPlateSize; ++y) {
    for (int x = 0; x < kPlateSize; ++x) {
      canvas.set(kPlateLeft + x, kPlateTop + y, plateColour(kPlate[y][x], x, y));
    }
  }
}

// ---- the page keys and the sheet between them ---------------------------------------------

// A written sheet with a turned corner, the page the keys turn: '#' its edge, 'W' paper,
// '-' writing, ' ' the black behind it.
constexpr int kSheetLeft = 310;
constexpr int kSheetTop = 170;
constexpr std::string_view kSheet[] = {
    "#####  ", "#WWW## ", "#W-W#W#", "#WWW###", "#W---W#", "#WWWWW#", "#W--WW#", "#WWWWW#", "#######",
};
constexpr int kSheetEdge = kSteel.first + 9;
constexpr int kSheetPaper = kSteel.last();
constexpr int kSheetWriting = kSteel.first + 6;

int sheetColour(char dot) {
  switch (dot) {
    case '#': return kSheetEdge;
    case 'W': return kSheetPaper;
    case '-': return kSheetWriting;
    default: return kBlack;
  }
}

void drawSheet(Canvas& canvas) {
  for (int y = 0; y < static_cast<int>(std::size(kSheet)); ++y) {
    const std::string_view row = kSheet[y];
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
      canvas.set(kSheetLeft + x, kSheetTop + y, sheetColour(row[static_cast<std::size_t>(x)]));
    }
  }
}

constexpr Ramp kKeyFace{kYellow.first + 2, 3};
constexpr int kKeyLight = kYellow.last();
constexpr int kKeySoft = kYellow.last() - 1;
constexpr int kKeyShade = kYellow.first + 1;
constexpr int kKeyDark = kYellow.first;
constexpr int kArrowInk = kYellow.first;
constexpr int kArrowRim = kYellow.last();
constexpr int kKeyCentre = (kKeyLeft + kKeyRight) / 2;
constexpr int kArrowRows = 8;
constexpr int kArrowHeadRows = 4;

// A yellow key bevelled as the menu's buttons, its face shading from light to deep, with the
// arrow engraved in it: a head 7 wide over a stem 3 wide, 8 rows in all, lit on its lower edge.
void drawPageKey(Canvas& canvas, int top, bool pointsUp) {
  const int bottom = top + kKeyRows - 1;
  drawButtonBox(canvas, kKeyLeft, top, kKeyRight, bottom,
                {kKeyFace, 1.0, 0.0, kKeyLight, kKeySoft, kKeyShade, kKeyDark});
  const int firstRow = top + (kKeyRows - kArrowRows) / 2;
  const auto arrowCovers = [&](int x, int y) {
    const int row = pointsUp ? y - firstRow : firstRow + kArrowRows - 1 - y;
    const int halfWidth = row < kArrowHeadRows ? row : 1;
    return row >= 0 && row < kArrowRows && std::abs(x - kKeyCentre) <= halfWidth;
  };
  for (int y = top + 2; y <= bottom - 2; ++y) {
    for (int x = kKeyLeft + 2; x <= kKeyRight - 2; ++x) {
      if (arrowCovers(x, y)) {
        canvas.set(x, y, kArrowInk);
      } else if (arrowCovers(x - 1, y - 1)) {
        canvas.set(x, y, kArrowRim);
      }
    }
  }
}

}  // namespace

Canvas drawArticleBackground() {
  Canvas canvas;
  drawFrame(canvas);
  int channel = 1;
  for (int centre : kMeterCentres) {
    drawMeterWindow(canvas, centre, channel++);
  }
  drawLabels(canvas);
  drawPlate(canvas);
  drawPageKey(canvas, kUpKeyTop, /*pointsUp=*/true);
  drawPageKey(canvas, kDownKeyTop, /*pointsUp=*/false);
  drawSheet(canvas);
  return canvas;
}

}  // namespace quill::pictureart
