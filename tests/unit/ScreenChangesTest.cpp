// A frame drawn and sent only where it can have changed: the rows the VGA
// state names, drawn over a stale buffer, compared with and copied to the
// picture shown, must give the picture a whole render gives, and the
// rectangles must hold every pixel that changed, each as small as it can be,
// apart and few.
#include "host/present/ScreenChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quill {

void PrintTo(const PixelRect& rect, std::ostream* out) {
  *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << "x" << rect.height << "}";
}
void PrintTo(const RowSpan& span, std::ostream* out) { *out << "rows " << span.top << ".." << span.bottom; }

namespace {

void fillPattern(VgaState& vga) {
  std::uint32_t seed = 99;
  for (std::uint8_t& byte : vga.graphicsMemory) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  for (std::size_t i = 0; i < vga.dac.size(); ++i) vga.dac[i] = static_cast<std::uint8_t>(i * 7 % 64);
  for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) {
    vga.textMemory[cell * 2] = static_cast<std::uint8_t>('A' + cell % 26);
    vga.textMemory[cell * 2 + 1] = static_cast<std::uint8_t>(cell % 3 == 0 ? 0x9E : 0x17);  // some blink
  }
}

bool differsAt(const RgbImage& a, const RgbImage& b, int x, int y) {
  const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
  return a.pixels[i] != b.pixels[i];
}

// The parts hold every pixel that differs between the pictures (of one
// size), lie top to bottom with rows between them, each has a differing
// pixel on each of its edges, and there are few of them.
void expectPartsOfTheChanges(const std::vector<PixelRect>& parts, const RgbImage& now, const RgbImage& before) {
  EXPECT_LE(parts.size(), kMostChangedParts);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    for (std::size_t j = i + 1; j < parts.size(); ++j) {
      const PixelRect& a = parts[i];
      const PixelRect& b = parts[j];
      EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
          << testing::PrintToString(a) << " overlaps " << testing::PrintToString(b);
    }
  }
  for (const PixelRect& part : parts) {
    SCOPED_TRACE(testing::PrintToString(part));
    bool top = false, bottom = false, left = false, right = false;
    for (int y = part.y; y < part.y + part.height; ++y) {
      for (int x = part.x; x < part.x + part.width; ++x) {
        if (!differsAt(now, before, x, y)) continue;
        top |= y == part.y;
        bottom |= y == part.y + part.height - 1;
        left |= x == part.x;
        right |= x == part.x + part.width - 1;
      }
    }
    EXPECT_TRUE(top && bottom && left && right);
  }
  int outside = 0;
  for (int y = 0; y < now.height; ++y) {
    for (int x = 0; x < now.width; ++x) {
      const bool inPart = std::any_of(parts.begin(), parts.end(), [&](const PixelRect& p) {
        return x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
      });
      if (!inPart && differsAt(now, before, x, y)) ++outside;
    }
  }
  EXPECT_EQ(outside, 0) << "pixels that changed outside every part";
}

struct Change {
  std::string what;
  std::uint8_t mode;
  std::function<void(VgaState&, BlinkPhase&)> apply;
  std::function<void(VgaState&)> setUp = [](VgaState&) {};  // both states, before the change
};

// One blinking character, on row 12, away from the cursor and the pointer.
void oneBlinkingCharacter(VgaState& vga) {
  for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) vga.textMemory[cell * 2 + 1] &= 0x7F;
  vga.textMemory[(12 * 80 + 40) * 2 + 1] |= 0x80;
}

// Every cell blinks, but only row 12's 'A' can show it (the pointer's cell never does): the rest are spaces,
// or ink the colour of its paper.
void blinkThatCannotShow(VgaState& vga) {
  for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) {
    const bool sameColours = cell % 2 == 0;
    vga.textMemory[cell * 2] = sameColours ? 'W' : ' ';
    vga.textMemory[cell * 2 + 1] = sameColours ? 0x91 : 0x9E;
  }
  vga.textMemory[(12 * 80 + 41) * 2] = 'A';
}

TEST(ScreenChanges, RowsDrawnAgainGiveTheWholeRendersPicture) {
  const Change changes[] = {
      {"a byte of mode 13h", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.graphicsMemory[120 * 320 + 7] ^= 0xFF; }},
      {"the last byte of a mode 13h line", kModeGraphics,
       [](VgaState& v, BlinkPhase&) { v.graphicsMemory[37 * 320 + 319] ^= 0x01; }},
      {"the last byte of mode 13h", kModeGraphics,
       [](VgaState& v, BlinkPhase&) { v.graphicsMemory[200 * 320 - 1] ^= 0x80; }},
      {"the last DAC register", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.dac[767] ^= 0x01; }},
      {"the arrow moved", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.pointerX = 400, v.pointerY = 150; }},
      {"the arrow hidden", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.pointerVisible = false; }},
      {"the arrow off the bottom", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.pointerY = 195; }},
      {"a DAC register", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.dac[3 * 200] ^= 0x3F; }},
      {"nothing", kModeGraphics, [](VgaState&, BlinkPhase&) {}},
      {"a character on the last row", kModeText,
       [](VgaState& v, BlinkPhase&) { v.textMemory[(24 * 80 + 79) * 2] = '#'; }},
      {"an attribute in the middle of a row", kModeText,
       [](VgaState& v, BlinkPhase&) { v.textMemory[(6 * 80 + 35) * 2 + 1] ^= 0x40; }},
      {"the cursor moved", kModeText, [](VgaState& v, BlinkPhase&) { v.cursorColumn = 70, v.cursorRow = 20; }},
      {"the cursor's lines", kModeText, [](VgaState& v, BlinkPhase&) { v.cursorStartLine = 2; }},
      {"the blink phase", kModeText,
       [](VgaState&, BlinkPhase& p) {
         p = {false, false};
       }},
      {"the blink phase, one character blinking", kModeText,
       [](VgaState&, BlinkPhase& p) {
         p = {false, false};
       },
       oneBlinkingCharacter},
      {"the blink phase, nothing blinking", kModeText,
       [](VgaState&, BlinkPhase& p) {
         p = {false, false};
       },
       [](VgaState& v) {
         for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) v.textMemory[cell * 2 + 1] = 0x07;
       }},
      {"the cursor's phase alone", kModeText,
       [](VgaState&, BlinkPhase& p) {
         p = {true, false};
       }},
      {"the blink phase, blinking spaces and ink like the paper", kModeText,
       [](VgaState&, BlinkPhase& p) {
         p = {false, false};
       },
       blinkThatCannotShow},
      {"the blink phase, the pointer on a blinking character", kModeText,
       [](VgaState&, BlinkPhase& p) {
         p = {false, true};
       },
       [](VgaState& v) { v.pointerX = 24 * 8, v.pointerY = 6 * 8; }},
      {"the text pointer moved", kModeText, [](VgaState& v, BlinkPhase&) { v.pointerY = 190; }},
      {"text to mode 13h", kModeText, [](VgaState& v, BlinkPhase&) { v.mode = kModeGraphics; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    auto before = std::make_unique<VgaState>();
    fillPattern(*before);
    before->mode = change.mode;
    before->cursorColumn = 10;
    before->cursorRow = 5;
    before->pointerVisible = true;
    before->pointerX = 200;
    before->pointerY = 50;
    change.setUp(*before);
    const BlinkPhase shownPhase{true, true};
    auto after = std::make_unique<VgaState>(*before);
    BlinkPhase phase = shownPhase;
    change.apply(*after, phase);

    RgbImage shown;
    renderScreen(*before, shownPhase, true, shown);
    RgbImage whole;
    renderScreen(*after, phase, true, whole);
    // The buffer rows are drawn in holds an older frame.
    RgbImage stale;
    renderScreen(*before, {false, false}, false, stale);
    std::fill(stale.pixels.begin(), stale.pixels.begin() + 2000, 0x123456u);

    RgbImage shownBefore = shown;
    const std::vector<PixelRect> parts =
        drawChangedParts(*after, phase, *before, shownPhase, /*redrawAll=*/false, stale, shown);
    EXPECT_TRUE(shown.width == whole.width && shown.pixels == whole.pixels);
    if (shownBefore.width != whole.width) {
      EXPECT_EQ(parts, (std::vector<PixelRect>{{0, 0, whole.width, whole.height}}));
    } else {
      expectPartsOfTheChanges(parts, whole, shownBefore);
    }
    if (wholeScreenMayDiffer(*after, *before)) {
      EXPECT_LE(parts.size(), 1u);
    }
  }
}

TEST(ScreenChanges, ABlinkThatCannotShowAndTheCursorsOwnPhaseLeaveTheOtherRowsAlone) {
  auto shown = std::make_unique<VgaState>();
  shown->mode = kModeText;
  blinkThatCannotShow(*shown);
  shown->cursorRow = 3;
  shown->pointerVisible = true;  // on a blinking cell of row 20
  shown->pointerX = 41 * 8;
  shown->pointerY = 20 * 8;
  const BlinkPhase before{true, true};
  // The cursor's row and the 'A''s, not the rows of spaces around them.
  EXPECT_EQ(rowsThatMayDiffer(*shown, {false, true}, *shown, before),
            (std::vector<RowSpan>{{3 * 16, 4 * 16}, {12 * 16, 13 * 16}}));
  EXPECT_EQ(rowsThatMayDiffer(*shown, {true, false}, *shown, before), (std::vector<RowSpan>{{3 * 16, 4 * 16}}));
}

// A text screen of spaces in grey on black, the cursor in column 3 of row 0
// (its lines 13 and 14: picture rows 13 and 14, columns 27 to 35).
void quietTextScreen(VgaState& vga) {
  for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) {
    vga.textMemory[cell * 2] = ' ';
    vga.textMemory[cell * 2 + 1] = 0x07;
  }
  for (std::uint8_t colour : {kTextColourDacIndex[7], kTextColourDacIndex[15]}) {
    std::fill_n(vga.dac.begin() + colour * 3, 3, std::uint8_t{42});
  }
  vga.dac[kTextColourDacIndex[15] * 3] = 63;
  vga.cursorColumn = 3;
  vga.cursorRow = 0;
}

// A full block (ink on all 9x16 dots of its cell: 9 picture columns from
// column * 9, 16 rows from row * 16).
void putBlock(VgaState& vga, int row, int column, std::uint8_t attribute) {
  const std::size_t cell = static_cast<std::size_t>(row * kTextColumns + column) * 2;
  vga.textMemory[cell] = 0xDB;
  vga.textMemory[cell + 1] = attribute;
}

TEST(ScreenChanges, RowsChangedFarApartAreRectanglesOfTheirOwnAndNearOnesOne) {
  struct Case {
    std::string what;
    std::function<void(VgaState&, BlinkPhase&)> apply;
    std::vector<PixelRect> parts;
    std::function<void(VgaState&)> setUp = [](VgaState&) {};
    bool redrawAll = false;
  };
  constexpr std::uint8_t kBlinkingWhite = 0x8F;
  const auto twoBlinkingBlocks = [](VgaState& v) {
    putBlock(v, 11, 40, kBlinkingWhite), putBlock(v, 19, 60, kBlinkingWhite);
  };
  const Case cases[] = {
      {"nothing", [](VgaState&, BlinkPhase&) {}, {}},
      {"the blink phase: the cursor on row 0, blinking blocks on rows 11 and 19",
       [](VgaState&, BlinkPhase& p) {
         p = {false, false};
       },
       {{27, 13, 9, 2}, {40 * 9, 11 * 16, 9, 16}, {60 * 9, 19 * 16, 9, 16}},
       twoBlinkingBlocks},
      {"the cursor's phase alone, the same screen",
       [](VgaState&, BlinkPhase& p) {
         p = {true, false};
       },
       {{27, 13, 9, 2}},
       twoBlinkingBlocks},
      {"the cursor a row down: one rectangle from its old lines to its new",
       [](VgaState& v, BlinkPhase&) { v.cursorRow = 1; },
       {{27, 13, 9, 18}}},
      {"blocks on rows 5 and 6, a column apart: one rectangle",
       [](VgaState& v, BlinkPhase&) { putBlock(v, 5, 10, 0x0F), putBlock(v, 6, 11, 0x0F); },
       {{90, 80, 18, 32}}},
      {"blocks on rows 5 and 7 of one column: one rectangle",
       [](VgaState& v, BlinkPhase&) { putBlock(v, 5, 10, 0x0F), putBlock(v, 7, 10, 0x0F); },
       {{90, 80, 9, 48}}},
      {"blocks on rows 5 and 7, a column apart: the rectangle holding both would show twice their pixels",
       [](VgaState& v, BlinkPhase&) { putBlock(v, 5, 10, 0x0F), putBlock(v, 7, 11, 0x0F); },
       {{90, 80, 9, 16}, {99, 112, 9, 16}}},
      {"blocks far apart on one row: a band of columns each",
       [](VgaState& v, BlinkPhase&) { putBlock(v, 5, 10, 0x0F), putBlock(v, 5, 60, 0x0F); },
       {{90, 80, 9, 16}, {540, 80, 9, 16}}},
      {"blocks on rows 5 and 6, far apart: each band as tall as its own block",
       [](VgaState& v, BlinkPhase&) { putBlock(v, 5, 10, 0x0F), putBlock(v, 6, 60, 0x0F); },
       {{90, 80, 9, 16}, {540, 96, 9, 16}}},
      {"blocks on rows 5 and 7 at the two ends of their rows",
       [](VgaState& v, BlinkPhase&) { putBlock(v, 5, 0, 0x0F), putBlock(v, 7, 79, 0x0F); },
       {{0, 80, 9, 16}, {711, 112, 9, 16}}},
      {"a DAC register: one rectangle, whatever lies between",
       [](VgaState& v, BlinkPhase&) { v.dac[kTextColourDacIndex[15] * 3 + 1] = 0; },
       {{90, 80, 369, 256}},
       [](VgaState& v) { putBlock(v, 5, 10, 0x0F), putBlock(v, 20, 50, 0x0F); }},
      {"text to mode 13h", [](VgaState& v, BlinkPhase&) { v.mode = kModeGraphics; }, {{0, 0, 320, 200}}},
      {"a redraw with nothing changed", [](VgaState&, BlinkPhase&) {}, {{0, 0, 720, 400}}, [](VgaState&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto before = std::make_unique<VgaState>();
    quietTextScreen(*before);
    c.setUp(*before);
    const BlinkPhase shownPhase{true, true};
    auto after = std::make_unique<VgaState>(*before);
    BlinkPhase phase = shownPhase;
    c.apply(*after, phase);
    RgbImage shown;
    renderScreen(*before, shownPhase, true, shown);
    RgbImage picture = shown;
    EXPECT_EQ(drawChangedParts(*after, phase, *before, shownPhase, c.redrawAll, picture, shown), c.parts);
  }
}

TEST(ScreenChanges, ManyRunsOfChangedRowsAreJoinedToAFew) {
  auto before = std::make_unique<VgaState>();
  quietTextScreen(*before);
  auto after = std::make_unique<VgaState>(*before);
  // 13 rows, each changed at an end: joining any two costs most of a row.
  for (int row = 0; row < kTextRows; row += 2) putBlock(*after, row, row % 4 == 0 ? 0 : 79, 0x0F);
  RgbImage shown;
  renderScreen(*before, {}, true, shown);
  const RgbImage shownBefore = shown;
  RgbImage picture = shown;
  const std::vector<PixelRect> parts = drawChangedParts(*after, {}, *before, {}, false, picture, shown);
  EXPECT_EQ(parts.size(), kMostChangedParts);
  expectPartsOfTheChanges(parts, shown, shownBefore);
}

// Two bands of one run of rows, as a one-column move of the menu's arrow
// changes them: columns 2-3 of rows 4-10 (its shaft's end) and 14-23 of rows
// 0-15 (its head). The rectangle holding both shows 178 pixels more than
// theirs: joined where a rectangle costs more than that (the window's
// figure), apart where it costs less (a larger view's).
TEST(ScreenChanges, BandsOfOneRunAreJoinedOnlyWhereARectangleCostsMoreThanTheirGap) {
  RgbImage shown;
  shown.width = 40;
  shown.height = 20;
  shown.pixels.assign(40 * 20, 0x101010);
  RgbImage now = shown;
  const auto paint = [&](PixelRect rect) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      std::fill_n(now.pixels.begin() + y * now.width + rect.x, rect.width, 0xC0C0C0u);
    }
  };
  paint({2, 4, 2, 7});
  paint({14, 0, 10, 16});
  struct Case {
    long long rectCost;
    std::vector<PixelRect> parts;
  };
  const Case cases[] = {
      {kPixelsARectCosts, {{2, 0, 22, 16}}},
      {178, {{2, 0, 22, 16}}},
      {177, {{2, 4, 2, 7}, {14, 0, 10, 16}}},
      {28, {{2, 4, 2, 7}, {14, 0, 10, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rectCost);
    EXPECT_EQ(differingPixels(now, shown, {{0, 20}}, kMostChangedParts, c.rectCost), c.parts);
  }
}

}  // namespace
}  // namespace quill
