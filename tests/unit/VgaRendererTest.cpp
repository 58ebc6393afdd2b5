#include "host/present/VgaRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "host/RomFont.h"

namespace quill {
namespace {

// The 16 text colours as a mode 03h screen shows them (8-bit RGB).
constexpr std::uint32_t kTextRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

enum TextColour {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kBrown = 6,
  kLightGrey = 7,
  kLightGreen = 10,
  kYellow = 14,
  kWhite = 15
};

constexpr std::uint8_t kFullBlock = 0xDB;

std::uint32_t rgbOf6Bit(int r, int g, int b) {
  return static_cast<std::uint32_t>(dacTo8Bit(static_cast<std::uint8_t>(r))) << 16 |
         static_cast<std::uint32_t>(dacTo8Bit(static_cast<std::uint8_t>(g))) << 8 |
         dacTo8Bit(static_cast<std::uint8_t>(b));
}

std::uint32_t pixel(const RgbImage& image, int x, int y) {
  return image.pixels.at(static_cast<std::size_t>(y) * image.width + x);
}

class VgaRendererTest : public ::testing::Test {
 protected:
  VgaRendererTest() : vga_(std::make_unique<VgaState>()), vga(*vga_) {}

  void setDac(int index, int r, int g, int b) {
    vga.dac[index * 3] = static_cast<std::uint8_t>(r);
    vga.dac[index * 3 + 1] = static_cast<std::uint8_t>(g);
    vga.dac[index * 3 + 2] = static_cast<std::uint8_t>(b);
  }

  // The DAC of mode 03h: registers 0..3Fh hold the EGA colours (bits rgbRGB).
  void setUpTextMode() {
    vga.mode = kModeText;
    for (int n = 0; n < 64; ++n) {
      setDac(n, 42 * (n >> 2 & 1) + 21 * (n >> 5 & 1), 42 * (n >> 1 & 1) + 21 * (n >> 4 & 1),
             42 * (n & 1) + 21 * (n >> 3 & 1));
    }
    // Registers the attribute palette does not select, set apart from the
    // colours that use their numbers, so a wrong lookup shows.
    setDac(6, 42, 42, 0);
    setDac(9, 1, 2, 3);
    vga.cursorColumn = 79;
    vga.cursorRow = 24;
  }

  void putCell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
    vga.textMemory[(row * 80 + column) * 2] = character;
    vga.textMemory[(row * 80 + column) * 2 + 1] = attribute;
  }

  RgbImage render(BlinkPhase phase = {}, bool withPointer = false) {
    RgbImage image;
    renderScreen(vga, phase, withPointer, image);
    return image;
  }

  // Every dot of cell (column, row) at `line`.
  static std::uint32_t cellDot(const RgbImage& image, int column, int row, int dot, int line) {
    return pixel(image, column * 9 + dot, row * 16 + line);
  }

  // True when every dot of the cell has this colour.
  static bool cellIsAll(const RgbImage& image, int column, int row, std::uint32_t colour) {
    for (int line = 0; line < 16; ++line) {
      for (int dot = 0; dot < 9; ++dot) {
        if (cellDot(image, column, row, dot, line) != colour) return false;
      }
    }
    return true;
  }

  std::unique_ptr<VgaState> vga_;
  VgaState& vga;
};

TEST(VgaDac, SixBitValuesSpreadOverEightBits) {
  // The EGA levels of the text colours come out exactly.
  const int levels[][2] = {{0, 0}, {21, 85}, {42, 170}, {63, 255}};
  for (const auto& [value6, value8] : levels) EXPECT_EQ(dacTo8Bit(static_cast<std::uint8_t>(value6)), value8);
  int previous = -1;
  for (int value = 0; value < 64; ++value) {
    const int scaled = dacTo8Bit(static_cast<std::uint8_t>(value));
    EXPECT_GT(scaled, previous) << "value " << value;
    EXPECT_LE(std::abs(scaled * 63 - value * 255), 63) << "value " << value << " gives " << scaled;
    // The DAC keeps 6 bits; anything above is not part of the colour.
    EXPECT_EQ(dacTo8Bit(static_cast<std::uint8_t>(value | 0xC0)), scaled) << "value " << value;
    previous = scaled;
  }
}

TEST_F(VgaRendererTest, GraphicsModeShowsEachByteThroughTheDac) {
  vga.mode = kModeGraphics;
  setDac(0, 0, 0, 10);
  setDac(5, 63, 0, 21);
  setDac(200, 1, 2, 3);
  vga.graphicsMemory[0] = 5;
  vga.graphicsMemory[7 * 320 + 13] = 200;
  vga.graphicsMemory[199 * 320 + 319] = 5;
  const RgbImage image = render();
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  ASSERT_EQ(image.pixels.size(), 64000u);
  EXPECT_EQ(pixel(image, 0, 0), 0xFF0055u);
  EXPECT_EQ(pixel(image, 13, 7), rgbOf6Bit(1, 2, 3));
  EXPECT_EQ(pixel(image, 12, 7), rgbOf6Bit(0, 0, 10));
  EXPECT_EQ(pixel(image, 319, 199), 0xFF0055u);
}

TEST_F(VgaRendererTest, TextColoursGoThroughTheAttributePalette) {
  setUpTextMode();
  for (int colour = 0; colour < 16; ++colour) {
    putCell(colour, 0, kFullBlock, static_cast<std::uint8_t>(colour));
    if (colour < 8) putCell(colour, 1, ' ', static_cast<std::uint8_t>(colour << 4 | kWhite));
  }
  const RgbImage image = render();
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_TRUE(cellIsAll(image, colour, 0, kTextRgb[colour])) << "foreground " << colour;
    if (colour < 8) {
      EXPECT_TRUE(cellIsAll(image, colour, 1, kTextRgb[colour])) << "background " << colour;
    }
  }
}

bool fontHasRightmostDot(std::uint8_t character) {
  for (int line = 0; line < 16; ++line) {
    if (romFont8x16[character * 16 + line] & 1) return true;
  }
  return false;
}

TEST_F(VgaRendererTest, NinthColumnRepeatsTheEighthOnlyForLineGraphics) {
  struct Case {
    std::uint8_t character;
    bool lineGraphics;
  };
  const Case cases[] = {{0xC4, true},  {0xC0, true},  {0xDF, true},  {kFullBlock, true},
                        {0x41, false}, {0xB2, false}, {0xBF, false}, {0xE0, false}};
  // The cases show the rule only where the glyph reaches its 8th dot.
  ASSERT_TRUE(fontHasRightmostDot(0xC4));
  ASSERT_TRUE(fontHasRightmostDot(0xB2));

  setUpTextMode();
  const std::uint8_t attribute = kBlue << 4 | kYellow;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) putCell(i, 3, cases[i].character, attribute);
  const RgbImage image = render();
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "character " << std::hex << int{c.character});
    for (int line = 0; line < 16; ++line) {
      const std::uint8_t bits = romFont8x16[c.character * 16 + line];
      for (int dot = 0; dot < 8; ++dot) {
        const bool on = (bits & (0x80 >> dot)) != 0;
        ASSERT_EQ(cellDot(image, i, 3, dot, line), kTextRgb[on ? kYellow : kBlue]) << "line " << line << " dot " << dot;
      }
      const bool ninthOn = c.lineGraphics && (bits & 1) != 0;
      EXPECT_EQ(cellDot(image, i, 3, 8, line), kTextRgb[ninthOn ? kYellow : kBlue]) << "line " << line;
    }
  }
}

TEST_F(VgaRendererTest, BlinkingCellsLoseTheirForegroundInTheOffPhase) {
  setUpTextMode();
  putCell(3, 2, kFullBlock, 0x80 | kBlue << 4 | kYellow);
  putCell(4, 2, kFullBlock, kBlue << 4 | kYellow);
  // Bit 7 is blink, so the background is only bits 4..6: white becomes light grey.
  putCell(5, 2, ' ', 0xF0);

  const RgbImage on = render({true, true});
  EXPECT_TRUE(cellIsAll(on, 3, 2, kTextRgb[kYellow]));
  EXPECT_TRUE(cellIsAll(on, 4, 2, kTextRgb[kYellow]));
  EXPECT_TRUE(cellIsAll(on, 5, 2, kTextRgb[kLightGrey]));

  const RgbImage off = render({false, true});
  EXPECT_TRUE(cellIsAll(off, 3, 2, kTextRgb[kBlue]));
  EXPECT_TRUE(cellIsAll(off, 4, 2, kTextRgb[kYellow]));
  EXPECT_TRUE(cellIsAll(off, 5, 2, kTextRgb[kLightGrey]));
}

TEST_F(VgaRendererTest, CursorCoversItsScanLinesInTheCellsForeground) {
  struct Case {
    std::uint8_t startLine;
    std::uint8_t endLine;
    int firstLine;  // lines covered, none when firstLine > lastLine
    int lastLine;
  };
  const Case cases[] = {
      {13, 14, 13, 14},                         // the colour text default: a two-line underline
      {0, 15, 0, 15},                           // a full block
      {6, 7, 6, 7},     {0x20 | 13, 14, 1, 0},  // start register bit 5: cursor off
      {14, 13, 1, 0},                           // start below end: nothing
  };
  setUpTextMode();
  putCell(5, 3, ' ', kBlue << 4 | kLightGreen);
  vga.cursorColumn = 5;
  vga.cursorRow = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lines " << int{c.startLine} << ".." << int{c.endLine});
    vga.cursorStartLine = c.startLine;
    vga.cursorEndLine = c.endLine;
    const RgbImage image = render({true, true});
    for (int line = 0; line < 16; ++line) {
      const bool covered = line >= c.firstLine && line <= c.lastLine;
      for (int dot = 0; dot < 9; ++dot) {
        ASSERT_EQ(cellDot(image, 5, 3, dot, line), kTextRgb[covered ? kLightGreen : kBlue])
            << "line " << line << " dot " << dot;
      }
    }
    EXPECT_TRUE(cellIsAll(render({true, false}), 5, 3, kTextRgb[kBlue])) << "cursor phase off";
  }
}

TEST_F(VgaRendererTest, CursorInABlinkingCellKeepsTheForegroundWhileTheCharacterIsOff) {
  setUpTextMode();
  putCell(0, 0, kFullBlock, 0x80 | kBlue << 4 | kGreen);
  vga.cursorColumn = 0;
  vga.cursorRow = 0;
  const RgbImage image = render({false, true});
  for (int line = 0; line < 16; ++line) {
    const bool cursorLine = line == 13 || line == 14;
    EXPECT_EQ(cellDot(image, 0, 0, 4, line), kTextRgb[cursorLine ? kGreen : kBlue]) << "line " << line;
  }
}

TEST(VgaBlink, PhasesToggleEverySixteenFramesOfSeventyHertz) {
  // 16 frames of 900 x 449 dots at 28.322 MHz last 228288.96 us.
  struct Case {
    std::uint64_t timeUs;
    bool on;
  };
  const Case cases[] = {
      {0, true},
      {228'288, true},
      {228'290, false},
      {456'577, false},
      {456'579, true},
      // 100 whole periods of 32 frames end at 45657792.5 us.
      {45'657'700, false},
      {45'657'800, true},
  };
  for (const Case& c : cases) {
    const BlinkPhase phase = blinkPhaseAt(c.timeUs);
    EXPECT_EQ(phase.blinkOn, c.on) << c.timeUs << " us";
    EXPECT_EQ(phase.cursorOn, c.on) << c.timeUs << " us";
  }
}

TEST_F(VgaRendererTest, GraphicsPointerIsTheDriversArrowOverThePicture) {
  vga.mode = kModeGraphics;
  constexpr std::uint8_t kPicture = 0x20;
  vga.graphicsMemory.fill(kPicture);
  setDac(0x00, 0, 0, 0);
  setDac(0x0F, 63, 63, 63);
  setDac(kPicture, 10, 20, 30);
  setDac(kPicture ^ 0x0F, 1, 1, 1);  // what XOR-ing the picture with colour 15 would give
  const std::uint32_t black = 0x000000;
  const std::uint32_t white = 0xFFFFFF;
  const std::uint32_t picture = rgbOf6Bit(10, 20, 30);
  vga.pointerVisible = true;
  vga.pointerX = 200;  // driver units: pixel 100
  vga.pointerY = 50;
  const auto before = std::make_unique<VgaState>(vga);

  const RgbImage image = render({}, true);
  struct Dot {
    int dx;
    int dy;
    std::uint32_t colour;
  };
  const Dot dots[] = {
      {0, 0, black},                                       // the tip: outline
      {1, 1, white},                                       // inside the arrow
      {2, 0, picture},                                     // right of the tip: screen mask keeps the picture
      {-1, 0, picture},                                    // left of the hot spot
      {0, -1, picture},                                    // above it
      {1, 8, white},     {8, 8, white},    {9, 8, black},  // widest row and its outline
      {6, 9, black},     {6, 15, black},                   // outline below the arrow's body
      {5, 12, white},    {3, 12, picture},                 // the tail and the gap beside it
      {15, 15, picture}, {16, 0, picture}, {0, 16, picture},
  };
  for (const Dot& d : dots) {
    EXPECT_EQ(pixel(image, 100 + d.dx, 50 + d.dy), d.colour) << "dot (" << d.dx << ", " << d.dy << ")";
  }
  EXPECT_EQ(vga.graphicsMemory, before->graphicsMemory);
  EXPECT_EQ(vga.dac, before->dac);

  EXPECT_EQ(pixel(render({}, false), 101, 51), picture) << "not asked for the pointer";
  vga.pointerVisible = false;
  EXPECT_EQ(pixel(render({}, true), 101, 51), picture) << "driver hides the pointer";
}

TEST_F(VgaRendererTest, GraphicsPointerIsClippedAtTheScreensEdges) {
  vga.mode = kModeGraphics;
  vga.graphicsMemory.fill(0x20);
  setDac(0x0F, 63, 63, 63);
  setDac(0x20, 10, 20, 30);
  vga.pointerVisible = true;
  vga.pointerX = 639;  // pixel 319
  vga.pointerY = 195;
  const RgbImage image = render({}, true);
  ASSERT_EQ(image.pixels.size(), 64000u);
  for (int y = 195; y < 200; ++y) EXPECT_EQ(pixel(image, 319, y), 0x000000u) << "left outline, line " << y;
  EXPECT_EQ(pixel(image, 318, 199), rgbOf6Bit(10, 20, 30));
  EXPECT_EQ(pixel(image, 0, 0), rgbOf6Bit(10, 20, 30));
}

TEST_F(VgaRendererTest, TextPointerInvertsItsCellsColours) {
  struct Case {
    std::uint8_t character;
    std::uint8_t attribute;
    std::uint32_t shown;  // the cell, filled by its background or its block
  };
  // AND 77FFh, XOR 7700h: the blink and bright bits go, the rest is inverted.
  const Case cases[] = {
      {' ', kBlue << 4 | kWhite, kTextRgb[kBrown]},                // attribute 60h: background brown
      {kFullBlock, 0x80 | kBlue << 4 | kWhite, kTextRgb[kBlack]},  // foreground black, no blink
      {kFullBlock, kBrown, kTextRgb[kBlue]},                       // 06h -> 71h: foreground blue
  };
  setUpTextMode();
  vga.pointerVisible = true;
  vga.pointerX = 87;  // driver units, 8 per cell: column 10
  vga.pointerY = 47;  // row 5
  putCell(11, 5, ' ', kBlue << 4 | kWhite);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int{c.attribute});
    putCell(10, 5, c.character, c.attribute);
    const auto before = std::make_unique<VgaState>(vga);
    const RgbImage image = render({false, true}, true);
    EXPECT_TRUE(cellIsAll(image, 10, 5, c.shown));
    EXPECT_TRUE(cellIsAll(image, 11, 5, kTextRgb[kBlue])) << "the next cell";
    EXPECT_EQ(vga.textMemory, before->textMemory);
    EXPECT_FALSE(cellIsAll(render({false, true}, false), 10, 5, c.shown)) << "without the pointer";
  }
}

}  // namespace
}  // namespace quill
