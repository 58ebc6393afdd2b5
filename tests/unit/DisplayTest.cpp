// The display services: the fade's arithmetic and its block writes, the pixel
// offset rule, picture copies and the crunched-screen decoder.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "display/Crunch.h"
#include "display/Palette.h"
#include "platform/Pc.h"
#include "support/TestHost.h"

namespace quill {
namespace {

// Each line is copied into its own string, since a view need not outlive the call. A test clears
// the list just before the action it wants to inspect.
class RecordingSink final : public TraceSink {
 public:
  void traceLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// Lists the component's value at each step in playing order. A fade-out walks the same steps from
// 25 down to 0, so its list is the fade-in's reversed.
std::vector<int> fadeSequence(std::uint8_t value, bool fadeOut) {
  std::vector<int> out;
  for (int i = 0; i < kFadeSteps; ++i) out.push_back(fadeComponent(value, fadeOut ? kFadeSteps - 1 - i : i));
  return out;
}

TEST(FadeArithmetic, StepValuesRoundToTheNearestInteger) {
  // For 63, step 1 gives 63 / 25 = 2.52, stored as 3, and step 2 gives 5.04, stored as 5.
  EXPECT_EQ(fadeSequence(63, false), (std::vector<int>{0,  3,  5,  8,  10, 13, 15, 18, 20, 23, 25, 28, 30,
                                                       33, 35, 38, 40, 43, 45, 48, 50, 53, 55, 58, 60, 63}));
  EXPECT_EQ(fadeSequence(42, false), (std::vector<int>{0,  2,  3,  5,  7,  8,  10, 12, 13, 15, 17, 18, 20,
                                                       22, 24, 25, 27, 29, 30, 32, 34, 35, 37, 39, 40, 42}));
  std::vector<int> reversed = fadeSequence(63, false);
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(fadeSequence(63, true), reversed);
  EXPECT_EQ(fadeSequence(0, false), std::vector<int>(26, 0));
  // Every value at every step matches v * k / 25 rounded half up, computed in floating point.
  for (int v = 0; v < 64; ++v) {
    for (int k = 0; k < 26; ++k) {
      // An exact half never comes up: v * k / 25 = n + 0.5 would need 2vk, an even number, to
      // equal 25(2n + 1), an odd one. Adding 0.5 and cutting off is therefore unambiguous here.
      EXPECT_EQ(fadeComponent(static_cast<std::uint8_t>(v), k), static_cast<int>(v * (k / 25.0) + 0.5))
          << v << " " << k;
    }
  }
}

TEST(Fade, WritesRegisters0To63InOneBlockAStepAndWaits20Ms) {
  RecordingSink sink;
  test::TestHost host;
  PcConfig config;
  config.trace = &sink;
  Pc pc(host, config);
  pc.run([&](Pc& machine) {
    machine.setVideoMode(0x13);
    std::array<std::uint8_t, 768> before{};
    machine.readDacBlock(0, 256, before.data());
    PaletteSnapshot snapshot;
    readPaletteBlock(machine, snapshot);
    const PaletteSnapshot kept = snapshot;
    // Drops the lines from the mode set and the palette reads, so that the front line is the
    // fade's own and the count below holds only its writes.
    sink.lines.clear();
    const std::uint64_t start = host.nowUs();
    fadePalette(machine, snapshot, true);
    EXPECT_EQ(host.nowUs() - start, 26u * 20000u);
    EXPECT_EQ(snapshot.rgb, kept.rgb);
    int writes = 0;
    for (const std::string& line : sink.lines) {
      if (line.find("dacWrite") != std::string::npos) {
        ++writes;
        EXPECT_NE(line.find("\"first\": 0, \"count\": 64"), std::string::npos) << line;
      }
    }
    EXPECT_EQ(writes, 26);
    EXPECT_NE(sink.lines.front().find("\"op\": \"fadePalette\", \"args\": [\"out\"]"), std::string::npos);
    std::array<std::uint8_t, 768> after{};
    machine.readDacBlock(0, 256, after.data());
    // Registers 0 to 63 with three components each make the first 192 bytes of the block.
    EXPECT_EQ(std::count(after.begin(), after.begin() + 192, 0), 192);
    EXPECT_TRUE(std::equal(after.begin() + 192, after.end(), before.begin() + 192)) << "registers 64..255 untouched";

    // A fade-in blanks first and ends at the snapshot's colours.
    setPalette(machine, Palette{});
    sink.lines.clear();
    fadePalette(machine, snapshot, false);
    machine.readDacBlock(0, 64, after.data());
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 192, kept.rgb.begin()));
    // 64 registers of three components, at two digits each, are 384 zeros in a row.
    EXPECT_NE(sink.lines[1].find(std::string(384, '0')), std::string::npos) << "first step all black";
  });
}

TEST(PutPixel, StoresAtTheOffsetModulo65536AndNeverPast63999) {
  test::TestHost host;
  Pc pc(host, {});
  pc.run([&](Pc& machine) {
    machine.setVideoMode(0x13);
    struct Case {
      std::int16_t x, y;
      int offset;  // -1: nothing stored
    };
    // The offset is y * 320 + x in 16 bits. (-1, 0) wraps to 65535 and (100, 204) gives 65380,
    // both past 63999, so nothing is stored; (-320, 1) comes back to 0 and is stored.
    for (const Case c : {Case{319, 199, 63999}, Case{320, 0, 320}, Case{0, 0, 0}, Case{0, 200, -1}, Case{-1, 0, -1},
                         Case{-320, 1, 0}, Case{100, 204, -1}}) {
      std::vector<std::uint8_t> before(machine.frameBuffer(), machine.frameBuffer() + 65536);
      putPixel(machine, c.x, c.y, 77);
      std::vector<std::uint8_t> after(machine.frameBuffer(), machine.frameBuffer() + 65536);
      for (int i = 0; i < 65536; ++i) {
        const bool changed = before[static_cast<std::size_t>(i)] != after[static_cast<std::size_t>(i)];
        // Compares the whole 64 KB segment, so a stray store anywhere fails. A cell already
        // holding 77 could not show a change, hence the second condition.
        EXPECT_EQ(changed, i == c.offset && before[static_cast<std::size_t>(i)] != 77)
            << c.x << "," << c.y << " at " << i;
      }
      // Two cases store at offset 0. Without this reset the second would find 77 already there and
      // show no change.
      if (c.offset >= 0) machine.frameBuffer()[c.offset] = 0;
    }
    std::vector<std::uint8_t> picture(64000, 9);
    putPixel(machine, 5, 5, 1);
    showImage(machine, FullScreenImage{"test", picture.data()});
    EXPECT_EQ(std::count(machine.frameBuffer(), machine.frameBuffer() + 64000, 9), 64000);
  });
}

// Decodes a stream into a blank screen (0 character, 0 attribute).
std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& stream, std::uint16_t length,
                                 std::uint16_t destination = 0) {
  // 4000 bytes are 80 x 25 cells of two bytes. The filler EEh marks cells the decoder has not
  // touched.
  std::vector<std::uint8_t> cells(4000, 0xEE);
  decodeCrunched(stream.data(), length, cells.data(), destination);
  return cells;
}
std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& stream) {
  return decode(stream, static_cast<std::uint16_t>(stream.size()));
}
int cellChar(const std::vector<std::uint8_t>& cells, int row, int column) {
  // A cell is its character followed by its attribute, so row 2, column 0 begins at byte 320.
  return cells[static_cast<std::size_t>((row * 80 + column) * 2)];
}
int cellAttribute(const std::vector<std::uint8_t>& cells, int row, int column) {
  return cells[static_cast<std::size_t>((row * 80 + column) * 2 + 1)];
}
int cellsWritten(const std::vector<std::uint8_t>& cells) {
  int count = 0;
  // Looks at character bytes only, so a test stream must not draw character EEh or that cell would
  // count as untouched.
  for (std::size_t i = 0; i < cells.size(); i += 2) count += cells[i] != 0xEE;
  return count;
}

TEST(Uncrunch, CodesAndTheirEffects) {
  EXPECT_EQ(cellsWritten(decode({'A'}, 0)), 0) << "length 0 writes nothing";
  {
    const auto cells = decode({'A'});
    EXPECT_EQ(cellChar(cells, 0, 0), 'A');
    EXPECT_EQ(cellAttribute(cells, 0, 0), 0) << "before any colour code: black on black";
  }
  {
    const auto cells = decode({24, 24, 'A'});
    EXPECT_EQ(cellChar(cells, 2, 0), 'A');
    EXPECT_EQ(cellsWritten(cells), 1);
  }
  {
    const auto cells = decode({25, 255});
    // The count byte is one less than the run: 255 gives 256 spaces, three full rows and 16 cells,
    // ending at row 3, column 15.
    EXPECT_EQ(cellsWritten(cells), 256);
    EXPECT_EQ(cellChar(cells, 3, 15), ' ');
    EXPECT_EQ(cellChar(cells, 3, 16), 0xEE);
  }
  {
    const auto cells = decode({26, 0, 1});
    // Count 0 still means one cell, and the byte after the count is drawn as it is, though 1 on
    // its own would be a colour code.
    EXPECT_EQ(cellsWritten(cells), 1);
    EXPECT_EQ(cellChar(cells, 0, 0), 1);
  }
  {
    // Attribute 8Fh from fg 15, blink; then two toggles; fg 3; bg 1.
    const auto cells = decode({15, 27, 'a', 27, 27, 'b', 3, 'c', 17, 'd', 28, 29, 30, 31, 'e'});
    EXPECT_EQ(cellAttribute(cells, 0, 0), 0x8F);
    EXPECT_EQ(cellAttribute(cells, 0, 1), 0x8F);
    // Code 3 replaces only the low four bits and keeps the blink bit, 8Fh to 83h; code 17 then
    // sets background 17 - 16 = 1, giving 93h.
    EXPECT_EQ(cellAttribute(cells, 0, 2), 0x83);
    EXPECT_EQ(cellAttribute(cells, 0, 3), 0x93);
    EXPECT_EQ(cellChar(cells, 0, 4), 'e') << "codes 28..31 take one byte and change nothing";
    EXPECT_EQ(cellAttribute(cells, 0, 4), 0x93);
  }
  {
    // 85 characters fill row 0 and five cells of row 1. The line began in row 0, so code 24 leads
    // to row 1, where 'B' replaces an 'x' and the count stays 85.
    std::vector<std::uint8_t> stream(85, 'x');
    stream.push_back(24);
    stream.push_back('B');
    const auto cells = decode(stream);
    EXPECT_EQ(cellChar(cells, 1, 0), 'B') << "the new line goes to the row after the line's start";
    EXPECT_EQ(cellChar(cells, 1, 4), 'x');
    EXPECT_EQ(cellsWritten(cells), 85);
  }
}

TEST(Uncrunch, ACodeCutShortByTheLengthIsNotCarriedOut) {
  // The length ends before the count byte here, and before the character or the count in the next
  // two. Only 'A' is drawn, though the missing bytes do lie in the buffer.
  EXPECT_EQ(cellsWritten(decode({'A', 25, 5}, 2)), 1);
  EXPECT_EQ(cellsWritten(decode({'A', 26, 5, 'z'}, 3)), 1);
  EXPECT_EQ(cellsWritten(decode({'A', 26, 5, 'z'}, 2)), 1);
}

TEST(Uncrunch, CellsPastTheScreenAreDropped) {
  std::vector<std::uint8_t> stream;
  for (int row = 0; row < 50; ++row) {
    stream.push_back(static_cast<std::uint8_t>('A' + row % 26));
    stream.push_back(24);
  }
  std::vector<std::uint8_t> cells(4100, 0xEE);  // room past the screen shows any overrun
  decodeCrunched(stream.data(), static_cast<std::uint16_t>(stream.size()), cells.data(), 0);
  // Row 24 is the last on the screen and keeps its own letter, so the 25 rows after it neither
  // wrap round nor overwrite it.
  EXPECT_EQ(cells[2 * 24 * 80], 'A' + 24);
  EXPECT_TRUE(std::all_of(cells.begin() + 4000, cells.end(), [](std::uint8_t b) { return b == 0xEE; }));
  // A run crossing the last cell stores only what fits.
  const auto tail = decode({26, 9, '*'}, 3, 1995);
  // Count 9 asks for ten cells, but from cell 1995 only five are left of the 2000.
  EXPECT_EQ(cellsWritten(tail), 5);
}

}  // namespace
}  // namespace quill
