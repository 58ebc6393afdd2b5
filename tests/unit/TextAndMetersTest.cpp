// The article font's colour-cycling renderer and the channel level meters,
// drawn into the mode 13h frame buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/BitmapFont.h"
#include "display/LevelMeters.h"
#include "display/Palette.h"
#include "platform/Pc.h"
#include "support/TestHost.h"

namespace quill {
namespace {

constexpr std::uint8_t kBackground = 200;

// A font with just what the tests draw: A, a full block and the ring; 10 and
// 13 drawn as full blocks too, since no byte value is special.
BitmapFont testFont() {
  BitmapFont font{};
  auto set = [&font](int code, std::array<std::uint8_t, 6> rows) {
    for (int r = 0; r < 6; ++r) font[static_cast<std::size_t>(code * 6 + r)] = rows[static_cast<std::size_t>(r)];
  };
  set('A', {0x00, 0x70, 0xC8, 0xF8, 0xC8, 0xC8});
  set(9, {0x00, 0x70, 0xC8, 0x98, 0x70, 0x00});
  for (const int code : {10, 13, 219}) set(code, {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC});
  return font;
}

// Runs body in mode 13h over a screen filled with kBackground.
template <typename Body>
void onGraphicsScreen(Body body) {
  test::TestHost host;
  Pc pc(host, {});
  pc.run([&](Pc& machine) {
    machine.setVideoMode(0x13);
    std::fill(machine.frameBuffer(), machine.frameBuffer() + kFrameBufferBytes, kBackground);
    body(machine);
  });
}

int pixel(Pc& pc, int x, int y) { return pc.frameBuffer()[y * 320 + x]; }

int changedPixels(Pc& pc) {
  return static_cast<int>(std::count_if(pc.frameBuffer(), pc.frameBuffer() + kFrameBufferBytes,
                                        [](std::uint8_t p) { return p != kBackground; }));
}

TEST(DrawText, LightsTheBitsOfAInTheCycleColoursAndLeavesTheRest) {
  onGraphicsScreen([](Pc& pc) {
    TextColourCycle cycle;
    resetTextColours(cycle);
    drawText(pc, testFont(), cycle, 1, 10, "A");
    struct Lit {
      int x, y, colour;
    };
    const std::vector<Lit> expected = {{2, 11, 36}, {3, 11, 36}, {4, 11, 36}, {1, 12, 36}, {2, 12, 36}, {5, 12, 36},
                                       {1, 13, 37}, {2, 13, 37}, {3, 13, 37}, {4, 13, 37}, {5, 13, 37}, {1, 14, 37},
                                       {2, 14, 37}, {5, 14, 37}, {1, 15, 38}, {2, 15, 38}, {5, 15, 38}};
    for (const Lit& lit : expected) EXPECT_EQ(pixel(pc, lit.x, lit.y), lit.colour) << lit.x << "," << lit.y;
    EXPECT_EQ(changedPixels(pc), static_cast<int>(expected.size()));
    EXPECT_EQ(cycle.phase, 1);
  });
}

TEST(DrawText, EachCharacterOfTheFiveStartsItsRowsWhereTheCycleStands) {
  // Full blocks show each row's colour; the pattern repeats every five cells.
  const std::vector<std::vector<int>> rowColours = {{35, 36, 36, 37, 37, 38}, {38, 39, 39, 35, 35, 36},
                                                    {36, 37, 37, 38, 38, 39}, {39, 35, 35, 36, 36, 37},
                                                    {37, 38, 38, 39, 39, 35}, {35, 36, 36, 37, 37, 38}};
  onGraphicsScreen([&](Pc& pc) {
    TextColourCycle cycle;
    resetTextColours(cycle);
    drawText(pc, testFont(), cycle, 2, 50, "\x01");  // an earlier line leaves nothing behind
    drawText(pc, testFont(), cycle, 0, 0, std::string(6, '\xDB'));
    for (int character = 0; character < 6; ++character) {
      for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 6; ++column) {
          ASSERT_EQ(pixel(pc, 6 * character + column, row),
                    rowColours[static_cast<std::size_t>(character)][static_cast<std::size_t>(row)])
              << "character " << character + 1 << " row " << row;
        }
      }
    }
  });
}

TEST(DrawText, BlankTextDrawsNothingAndNoByteIsSpecial) {
  onGraphicsScreen([](Pc& pc) {
    TextColourCycle cycle;
    resetTextColours(cycle);
    drawText(pc, testFont(), cycle, 1, 10, "");
    drawText(pc, testFont(), cycle, 1, 20, std::string(53, ' '));
    EXPECT_EQ(changedPixels(pc), 0);
    EXPECT_EQ(cycle.phase, 1);
    // The tab draws the ring and takes one cell; line ends are glyphs too.
    drawText(pc, testFont(), cycle, 1, 30, "\tA\n\r");
    EXPECT_EQ(pixel(pc, 1, 32), 36);  // the ring's row 2, column 0
    EXPECT_EQ(pixel(pc, 2, 31), 36);  // its row 1
    EXPECT_EQ(pixel(pc, 8, 31), 39);  // A's row 1 in the second cell
    EXPECT_NE(pixel(pc, 13, 30), kBackground);
    EXPECT_NE(pixel(pc, 19, 30), kBackground);
  });
}

TEST(DrawText, AFullLineEndsAtColumn318AndWrapsNothing) {
  onGraphicsScreen([](Pc& pc) {
    TextColourCycle cycle;
    resetTextColours(cycle);
    drawText(pc, testFont(), cycle, 1, 140, std::string(53, '\xDB'));
    for (int y = 140; y < 146; ++y) {
      EXPECT_NE(pixel(pc, 318, y), kBackground) << y;
      EXPECT_EQ(pixel(pc, 319, y), kBackground) << y;
      EXPECT_EQ(pixel(pc, 0, y), kBackground) << y;
    }
    EXPECT_EQ(changedPixels(pc), 53 * 36);
  });
}

// Rows of one meter's columns: each row's colour when all eleven agree, or
// -1 when they differ.
std::vector<int> meterRows(Pc& pc, int channel) {
  std::vector<int> rows;
  const int centre = meterCentreColumn(channel);
  for (int y = 0; y < 200; ++y) {
    int colour = pixel(pc, centre - 5, y);
    for (int x = centre - 5; x <= centre + 5; ++x) {
      if (pixel(pc, x, y) != colour) colour = -1;
    }
    rows.push_back(colour);
  }
  return rows;
}

TEST(LevelMeter, MarksTheRowOfTheLevelAndClearsNineteenAbove) {
  struct Case {
    std::int16_t level;
    int markRow, markColour;
  };
  for (const Case c : {Case{0, 173, 25}, Case{2, 173, 25}, Case{3, 174, 26}, Case{64, 194, 46}, Case{-3, 172, 24}}) {
    SCOPED_TRACE(c.level);
    onGraphicsScreen([&](Pc& pc) {
      drawLevelMeter(pc, c.level, 3);
      const std::vector<int> rows = meterRows(pc, 3);
      for (int y = 0; y < 200; ++y) {
        const int expected = y == c.markRow ? c.markColour : (y >= c.markRow - 19 && y < c.markRow) ? 0 : kBackground;
        EXPECT_EQ(rows[static_cast<std::size_t>(y)], expected) << "row " << y;
      }
      EXPECT_EQ(changedPixels(pc), 220);
      EXPECT_EQ(pixel(pc, 144, c.markRow), kBackground);
      EXPECT_EQ(pixel(pc, 156, c.markRow), kBackground);
    });
  }
}

TEST(LevelMeter, AFallingLevelLeavesTheLowerMarkAndARisingOneWipesIt) {
  onGraphicsScreen([](Pc& pc) {
    drawLevelMeter(pc, 63, 1);
    drawLevelMeter(pc, 0, 1);
    std::vector<int> rows = meterRows(pc, 1);
    EXPECT_EQ(rows[194], 46);  // more than 19 rows below the new mark: it stays
    EXPECT_EQ(rows[173], 25);
    EXPECT_EQ(rows[175], 0);

    drawLevelMeter(pc, 30, 2);
    drawLevelMeter(pc, 33, 2);
    rows = meterRows(pc, 2);
    EXPECT_EQ(rows[183], 0);  // wiped by the clearing above the new mark
    EXPECT_EQ(rows[184], 36);
  });
}

TEST(LevelMeter, OnlyChannelsOneToFourHaveAMeter) {
  onGraphicsScreen([](Pc& pc) {
    for (const int channel : {0, 5, -1}) drawLevelMeter(pc, 30, channel);
    EXPECT_EQ(changedPixels(pc), 0);
    for (int channel = 1; channel <= 4; ++channel) drawLevelMeter(pc, 30, channel);
    EXPECT_EQ(changedPixels(pc), 4 * 220);  // no two meters share a pixel
  });
}

// Marks whose rows leave the screen: each pixel lands where its frame-buffer
// offset (y * 320 + x) mod 65536 falls, or nowhere past 63999.
TEST(LevelMeter, RowsOffTheScreenStoreWhereTheirOffsetWraps) {
  struct Case {
    std::int16_t level;
    int channel;
    int row, firstColumn, pixels;  // where some of the meter's pixels land, and how many
    int colour;
  };
  // Level -477: mark at row 14, cleared rows from -5; row -5 of meter 1 is
  // offset 63981.., row 199 from column 301. Meter 2's row -5 passes 63999.
  // Level 96: mark at row 205, offset 109.., row 0 from column 109.
  // Level 78: mark at row 199, the last row, drawn like any other.
  for (const Case c : {Case{-477, 1, 199, 301, 11, 0}, Case{-477, 2, 199, 0, 0, 0}, Case{96, 1, 0, 109, 11, 57},
                       Case{78, 3, 199, 145, 11, 51}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " channel " << c.channel);
    onGraphicsScreen([&](Pc& pc) {
      drawLevelMeter(pc, c.level, c.channel);
      int lit = 0;
      for (int x = 0; x < 320; ++x) lit += pixel(pc, x, c.row) == c.colour;
      EXPECT_EQ(lit, c.pixels);
      for (int x = c.firstColumn; x < c.firstColumn + c.pixels; ++x) EXPECT_EQ(pixel(pc, x, c.row), c.colour) << x;
      EXPECT_TRUE(std::all_of(pc.frameBuffer() + kFrameBufferBytes, pc.frameBuffer() + 65536, [](std::uint8_t p) {
        return p == 0;
      })) << "nothing stored past the frame buffer";
    });
  }
}

// Every level, drawn in turn on each meter, leaves the frame buffer as the
// same meters drawn pixel by pixel through putPixel.
TEST(LevelMeter, EveryLevelDrawsWhatPutPixelWouldStore) {
  onGraphicsScreen([](Pc& pc) {
    std::vector<std::uint8_t> expected(pc.frameBuffer(), pc.frameBuffer() + 65536);
    auto put = [&expected](int x, int y, int colour) {
      const auto offset = static_cast<std::uint16_t>(y * 320 + x);
      if (offset < kFrameBufferBytes) expected[offset] = static_cast<std::uint8_t>(colour);
    };
    for (int level = -32768; level <= 32767; level += 1) {
      const int channel = 1 + (level & 3);
      const int markRow = 173 + level / 3;
      for (int x = 50 * channel - 5; x <= 50 * channel + 5; ++x) {
        put(x, markRow, 25 + level / 3);
        for (int k = 1; k <= 19; ++k) put(x, markRow - k, 0);
      }
      drawLevelMeter(pc, static_cast<std::int16_t>(level), channel);
      if (level % 61 == 0 || level < -32000 || (level > -700 && level < 200) || level > 32700) {
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), pc.frameBuffer())) << "after level " << level;
      }
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pc.frameBuffer()));
  });
}

}  // namespace
}  // namespace quill
