/*
 * Writes PNG files and screen snapshots into a temporary folder and reads them back to check what
 * was stored. The first tests cover the PNG functions alone: indexed and RGB round trips, then the
 * errors. The later ones fill a VgaState by hand, pass it to writeSnapshot() and check the files
 * it leaves: a graphics screen gives only an indexed PNG, while a text screen gives an RGB PNG
 * plus a .txt and an .attr file. Those last tests rely on readPng(), so a fault in the PNG code
 * shows in them too.
 */
#include "host/snapshot/Snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/present/VgaRenderer.h"
#include "host/snapshot/Png.h"
#include "support/TempFolder.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Every test has a folder of its own, so fixed names such as "menu" cannot meet files of another
// test.
class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test::makeTempFolder("quill-snapshot-"); }
  void TearDown() override { fs::remove_all(folder_); }

  // Binary mode keeps line ends as written. A missing file reads as an empty string.
  std::string readFile(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(SnapshotTest, IndexedPngKeepsIndicesAndPaletteEvenForEqualColours) {
  IndexedImage image;
  image.width = 7;
  image.height = 3;
  // One index for each of the 7 x 3 pixels; since 37 is odd, all 21 differ.
  for (int i = 0; i < 21; ++i) image.indices.push_back(static_cast<std::uint8_t>((i * 37) % 256));
  for (int i = 0; i < 256; ++i) {
    // Pairs of entries share a colour, as a faded palette does.
    const auto v = static_cast<std::uint8_t>(i / 2);
    image.palette.push_back({v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i % 3)});
  }
  // Entries 0 and 1 become the only two that are equal in all three channels, and the first two
  // pixels use one each. A writer or reader that looked indices up by colour would merge them, and
  // the comparison of indices would fail.
  image.palette[0] = image.palette[1] = {0, 0, 0};
  image.indices[0] = 0;
  image.indices[1] = 1;
  writeIndexedPng(folder_ / "round.png", image);

  const PngPicture back = readPng(folder_ / "round.png");
  ASSERT_TRUE(back.indexed);
  EXPECT_EQ(back.indexedImage.width, 7);
  EXPECT_EQ(back.indexedImage.height, 3);
  EXPECT_EQ(back.indexedImage.indices, image.indices);
  EXPECT_EQ(back.indexedImage.palette, image.palette);
  ASSERT_EQ(back.rgb.pixels.size(), 21u);
  const auto& colour = image.palette[image.indices[5]];
  // An indexed file also comes back as 0xRRGGBB pixels. Pixel 5 has index 5 * 37 = 185, whose
  // colour is (92, 163, 2), so 5CA302h is expected.
  EXPECT_EQ(back.rgb.pixels[5], (std::uint32_t{colour[0]} << 16) | (colour[1] << 8) | colour[2]);
}

TEST_F(SnapshotTest, RgbPngRoundTrip) {
  RgbImage image{3, 2, {0x000000, 0xFFFFFF, 0x123456, 0xAA5500, 0x0000AA, 0x55FF55}};
  writeRgbPng(folder_ / "rgb.png", image);
  const PngPicture back = readPng(folder_ / "rgb.png");
  EXPECT_FALSE(back.indexed);
  EXPECT_EQ(back.rgb.width, 3);
  EXPECT_EQ(back.rgb.height, 2);
  EXPECT_EQ(back.rgb.pixels, image.pixels);
}

TEST_F(SnapshotTest, UnreadableFilesAreErrors) {
  EXPECT_THROW(readPng(folder_ / "missing.png"), PngError);
  std::ofstream(folder_ / "junk.png") << "not a png";
  EXPECT_THROW(readPng(folder_ / "junk.png"), PngError);
  // The image itself is valid, one pixel and one palette entry, so only the missing folder can
  // cause the error: the writer does not make folders.
  EXPECT_THROW(writeIndexedPng(folder_ / "no-such-dir" / "x.png", IndexedImage{1, 1, {0}, {{0, 0, 0}}}), PngError);
}

TEST_F(SnapshotTest, GraphicsSnapIsTheFrameBufferWithTheDacAsPalette) {
  VgaState screen;
  screen.mode = kModeGraphics;
  for (std::size_t i = 0; i < screen.graphicsMemory.size(); ++i) {
    screen.graphicsMemory[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  }
  for (std::size_t i = 0; i < screen.dac.size(); ++i) screen.dac[i] = static_cast<std::uint8_t>(i % 64);
  screen.pointerVisible = true;  // never drawn into a snap
  screen.pointerX = 0;
  screen.pointerY = 0;
  writeSnapshot(folder_, "menu", screen, 1'000'000);

  // The character and attribute files belong to text mode only.
  EXPECT_FALSE(fs::exists(folder_ / "menu.txt"));
  EXPECT_FALSE(fs::exists(folder_ / "menu.attr"));
  const PngPicture back = readPng(folder_ / "menu.png");
  ASSERT_TRUE(back.indexed);
  EXPECT_EQ(back.indexedImage.width, 320);
  EXPECT_EQ(back.indexedImage.height, 200);
  EXPECT_TRUE(
      std::equal(back.indexedImage.indices.begin(), back.indexedImage.indices.end(), screen.graphicsMemory.begin()));
  ASSERT_EQ(back.indexedImage.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      // The DAC holds three bytes per entry, so entry 21 is bytes 63 to 65, here 63, 0, 1. The
      // expected value uses the same widening function, so this checks the order of entries and
      // channels, not the widening itself.
      ASSERT_EQ(back.indexedImage.palette[i][c], dacTo8Bit(screen.dac[3 * i + c])) << i;
    }
  }
}

TEST_F(SnapshotTest, TextSnapDumpsCharactersAndAttributes) {
  VgaState screen;
  screen.mode = kModeText;
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    screen.textMemory[2 * cell] = ' ';
    screen.textMemory[2 * cell + 1] = 0x07;
  }
  // Six characters, which is why row 0 is followed by 74 blanks and its first 6 attributes are 1f.
  const std::string hello = "Hi \xC4\xB3!";  // box-drawing characters in PC codes
  for (std::size_t i = 0; i < hello.size(); ++i) {
    screen.textMemory[2 * i] = static_cast<std::uint8_t>(hello[i]);
    screen.textMemory[2 * i + 1] = 0x1F;
  }
  for (std::size_t i = 0; i < screen.dac.size(); ++i) screen.dac[i] = static_cast<std::uint8_t>(i % 64);
  screen.pointerVisible = true;                  // never drawn into a snap
  // Cell 1999, the last one, at byte 3998. It has to be set after the fill above, which would
  // overwrite it.
  screen.textMemory[2 * (24 * 80 + 79)] = 0x01;  // bottom-right: a smiley
  screen.textMemory[2 * (24 * 80 + 79) + 1] = 0x8E;
  writeSnapshot(folder_, "title", screen, 0);

  const std::string text = readFile("title.txt");
  std::istringstream lines(text);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (rows == 0) {
      // The codes C4h and B3h come out as Unicode line characters, and blanks at the end of a row
      // are kept.
      EXPECT_EQ(line, "Hi \u2500\u2502!" + std::string(74, ' '));
    } else if (rows == 24) {
      EXPECT_EQ(line, std::string(79, ' ') + "\u263A");
    } else {
      EXPECT_EQ(line, std::string(80, ' ')) << "row " << rows;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 25);
  // getline accepts a last line without a newline, so the row count alone would not notice a
  // missing one.
  EXPECT_EQ(text.back(), '\n');

  const std::string attributes = readFile("title.attr");
  std::string expected;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // Two lowercase hex digits per cell with nothing between them, so a row is 160 characters
      // and a newline.
      expected += row == 0 && column < 6 ? "1f" : row == 24 && column == 79 ? "8e" : "07";
    }
    expected += '\n';
  }
  EXPECT_EQ(attributes, expected);

  const PngPicture picture = readPng(folder_ / "title.png");
  EXPECT_FALSE(picture.indexed);
  // 80 columns of 9 pixels and 25 rows of 16.
  EXPECT_EQ(picture.rgb.width, 720);
  EXPECT_EQ(picture.rgb.height, 400);
  RgbImage rendered;
  // Uses the snapshot's time, 0, for the blink phase. The smiley's attribute 8Eh has the blink bit
  // set, so the phase matters to the picture.
  renderScreen(screen, blinkPhaseAt(0), false, rendered);
  EXPECT_EQ(picture.rgb.pixels, rendered.pixels);
}

}  // namespace
}  // namespace quill
