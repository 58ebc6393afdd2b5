// The menu picture as compiled into the program, and the checks the build makes on the
// pictures: the PNG form in the magazine palette and the regions the menu relies on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/IssueContent.h"
#include "core/IndexedPng.h"
#include "core/PaletteTable.h"
#include "core/PictureChecks.h"
#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "host/snapshot/Png.h"
#include "support/PictureRegionCase.h"

namespace quill {
namespace {

using tools::IndexedPicture;
using tools::PaletteTable;
using tools::RegionProblem;
using tools::SourceError;

// The size of a full picture, one byte per pixel in rows from the top. The tests use kWidth as the
// row stride, so pixel (x, y) is at y * 320 + x.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Returns int rather than the stored byte so that a failed check prints a palette index and not a
// character. The coordinates are not checked; callers keep within 320 x 200.
int menuPixel(int x, int y) { return content::menuPicture.pixels[y * kWidth + x]; }

// Returns a fresh copy, so a test can draw over the pixels without touching the compiled picture
// that the other tests read.
std::vector<std::uint8_t> menuPixels() {
  return std::vector<std::uint8_t>(content::menuPicture.pixels, content::menuPicture.pixels + kFrameBufferBytes);
}

// The compiled palette is a flat run of bytes, three to an entry, so entry 18 comes from bytes 54,
// 55 and 56. The values are copied as they are, in the 6-bit range 0 to 63.
PaletteTable magazineTable() {
  PaletteTable table;
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    table.entries[i] = tools::Rgb6{content::magazinePalette[3 * i], content::magazinePalette[3 * i + 1],
                                   content::magazinePalette[3 * i + 2]};
  }
  return table;
}

// The regions are written out here as plain coordinates, apart from the table that the build's
// check uses, so a slip in that table cannot hide a fault in the picture. Buttons repeat every 20
// rows: button 9 fills rows 180 to 198 and its black row is 199, the last of the screen.
TEST(ContentMenuPicture, KeepsTheRegionsTheMenuDrawsOn) {
  ASSERT_NE(content::menuPicture.pixels, nullptr);
  EXPECT_EQ(content::menuPicture.name, "menuPicture");
  for (int button = 0; button < 10; ++button) {
    for (int x = 175; x <= 316; ++x) {
      for (int y = 20 * button; y <= 20 * button + 18; ++y) {
        // ASSERT ends the test at the first wrong pixel; with EXPECT, one misplaced button could
        // print thousands of failures.
        ASSERT_GE(menuPixel(x, y), 18) << "button " << button << " at (" << x << ", " << y << ")";
        ASSERT_LE(menuPixel(x, y), 27) << "button " << button << " at (" << x << ", " << y << ")";
      }
      ASSERT_EQ(menuPixel(x, 20 * button + 19), 0) << "row below button " << button << ", column " << x;
    }
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 127; x <= 174; ++x) {
      ASSERT_EQ(menuPixel(x, y), 0) << "arrow lane at (" << x << ", " << y << ")";
    }
  }
  for (int y = 1; y <= 21; ++y) {
    EXPECT_EQ(menuPixel(125, y), 0) << "row " << y;
    EXPECT_EQ(menuPixel(126, y), 0) << "row " << y;
  }
  // The build's own check has to agree with the loops above that the picture is good.
  EXPECT_TRUE(tools::checkPictureRegions(menuPixels(), tools::menuPictureRegions()).empty());
}

// Each button carries a label in darker greys on its lighter face, and the title panels on
// the left are drawn in the palette's further ramps.
TEST(ContentMenuPicture, ButtonsAreLabelledAndTheLeftPartHoldsTheArt) {
  for (int button = 0; button < 10; ++button) {
    int inkPixels = 0;
    std::set<int> greys;
    // Only the inside of the button is sampled, 11 rows by 121 columns, so shading along its edges
    // cannot pass for a label. Entries 26 and 27 count as ink, since higher entries in the button
    // ramp are darker.
    for (int y = 20 * button + 4; y <= 20 * button + 14; ++y) {
      for (int x = 190; x <= 310; ++x) {
        inkPixels += menuPixel(x, y) >= 26 ? 1 : 0;
        greys.insert(menuPixel(x, y));
      }
    }
    EXPECT_GE(inkPixels, 40) << "button " << button;
    EXPECT_GE(greys.size(), 3u) << "button " << button;
  }
  int rampPixels = 0;
  std::set<int> colours;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x <= 124; ++x) {
      rampPixels += menuPixel(x, y) >= 48 ? 1 : 0;
      colours.insert(menuPixel(x, y));
    }
  }
  // The left part is 125 columns by 200 rows, 25000 pixels, and more than 18750 of them must use
  // entries from 48 up.
  EXPECT_GT(rampPixels, 125 * kHeight * 3 / 4);
  EXPECT_GE(colours.size(), 60u);
}

TEST(MenuPictureChecks, NamesTheRegionAndThePixelThatBreaksIt) {
  // Each case recolours one pixel and names the region that should object, or nullptr where no
  // region should. The points sit on the borders on purpose: columns 127 and 174 are the lane's
  // outermost, and rows 1 and 21 are the ends of the start columns, with rows 0 and 22 just
  // outside. Colours 17 and 28 lie one step beyond the button ramp of 18 to 27.
  const test::RegionCase cases[] = {
      {"a grey in the arrow's lane", 150, 100, 22, "the arrow's lane"},
      {"the lane's left edge", 127, 199, 1, "the arrow's lane"},
      {"the lane's right edge, top row", 174, 0, 255, "the arrow's lane"},
      {"the arrow's start columns", 125, 1, 7, "the arrow's start columns"},
      {"the arrow's start columns, last row", 126, 21, 48, "the arrow's start columns"},
      {"a button pixel lighter than the ramp", 200, 65, 17, "the button of section 4"},
      {"a button pixel darker than the ramp", 316, 198, 28, "the button of section 10"},
      {"a black pixel on a button", 175, 0, 0, "the button of section 1"},
      {"a grey in the row below a button", 250, 39, 20, "the black row below the button of section 2"},
      {"below the arrow's start columns", 125, 22, 7, nullptr},
      {"above the arrow's start columns", 126, 0, 7, nullptr},
      {"right of the buttons", 317, 50, 100, nullptr},
      {"the logo panel", 60, 30, 0, nullptr},
  };
  for (const test::RegionCase& c : cases) {
    test::expectRegionCase(menuPixels(), tools::menuPictureRegions(), c);
  }
}

TEST(MenuPictureChecks, ReportsEachBrokenRegionOnceFromItsFirstPixel) {
  std::vector<std::uint8_t> pixels = menuPixels();
  for (int x = 175; x <= 316; ++x) {
    // Row 59 is 20 * 2 + 19, the black row of the third button. All 142 columns from 175 to 316
    // are painted, which gives the count expected below.
    pixels[static_cast<std::size_t>(59 * kWidth + x)] = 21;  // the black row below button 3 drawn over
  }
  for (int y = 0; y < kHeight; ++y) {
    pixels[static_cast<std::size_t>(y * kWidth + 140)] = 19;  // a line down the lane
  }
  const std::vector<RegionProblem> problems = tools::checkPictureRegions(pixels, tools::menuPictureRegions());
  // Many wrong pixels in a region make one problem, placed at the first of them. Problems follow
  // the order of the regions and not the position on screen: the broken row at 59 comes before the
  // lane, whose first wrong pixel is in row 0.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].region, "the black row below the button of section 3");
  EXPECT_EQ(problems[0].x, 175);
  EXPECT_EQ(problems[0].wrongPixels, 142);
  EXPECT_NE(problems[0].message.find("takes black (entry 0) only (142 wrong pixels there)"), std::string::npos)
      << problems[0].message;
  EXPECT_EQ(problems[1].region, "the arrow's lane");
  EXPECT_EQ(problems[1].y, 0);
  EXPECT_EQ(problems[1].wrongPixels, 200);
}

// The labels are dark grey 27 on a face of light grey 18 round them, the one pair of the
// button greys that reads at a glance.
TEST(ContentMenuPicture, LabelsAreDarkestGreyOnTheLightestFace) {
  // The band supplies only the place; which grey is face and which is ink is measured from the
  // pixels, so this also tests that the measurement picks the right pair.
  for (const tools::LabelBand& band : tools::menuLabelBands()) {
    const tools::LabelContrast label = tools::measureLabelContrast(menuPixels(), magazineTable(), band);
    EXPECT_EQ(label.face, 18) << band.name;
    EXPECT_EQ(label.ink, 27) << band.name;
    EXPECT_GE(label.ratio, tools::kMinimumLabelContrast) << band.name;
    EXPECT_GE(label.inkPixels, 40) << band.name;
  }
}

// The expected ratios are rounded to two decimals, hence the tolerance of 0.005. The ratio is that
// of the two luminances with 0.05 added to each: white on black is 1.05 / 0.05 = 21, and pure red
// on black is 0.2626 / 0.05, about 5.25.
TEST(LabelContrastChecks, MeasuresWcagContrastOfPaletteColours) {
  const struct {
    tools::Rgb6 first, second;
    double ratio;
  } cases[] = {
      {{63, 63, 63}, {0, 0, 0}, 21.0},     // white on black, the largest there is
      {{0, 0, 0}, {63, 63, 63}, 21.0},     // in either order
      {{52, 52, 52}, {21, 21, 21}, 4.95},  // greys 18 and 27
      {{42, 42, 42}, {21, 21, 21}, 3.21},  // greys 21 and 27
      {{48, 48, 48}, {21, 21, 21}, 4.20},  // greys 19 and 27: short of 4.5
      {{63, 0, 0}, {0, 0, 0}, 5.25},       // pure red weighs 0.2126
      {{30, 30, 30}, {30, 30, 30}, 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(tools::contrastRatio(c.first, c.second), c.ratio, 0.005)
        << tools::describeRgb(c.first) << " on " << tools::describeRgb(c.second);
  }
}

// Repaints every pixel of `from` in the label band of button `button` (from 0) as `to`.
void repaintLabel(std::vector<std::uint8_t>& pixels, int button, int from, int to) {
  // The index is not checked, so button must be below the number of bands. Pixels outside the band
  // keep their colour even if they match.
  const tools::LabelBand band = tools::menuLabelBands()[static_cast<std::size_t>(button)];
  for (int y = band.top; y <= band.bottom; ++y) {
    for (int x = band.left; x <= band.right; ++x) {
      std::uint8_t& pixel = pixels[static_cast<std::size_t>(y * kWidth + x)];
      pixel = pixel == from ? static_cast<std::uint8_t>(to) : pixel;
    }
  }
}

// Breaks three labels in three different ways and leaves the others alone, so the three problems
// must come out in button order with nothing for the untouched buttons.
TEST(LabelContrastChecks, NamesEachButtonWhoseLabelIsMissingOrTooFaint) {
  std::vector<std::uint8_t> pixels = menuPixels();
  repaintLabel(pixels, 3, 27, 22);  // section 4 inked in a middle grey
  repaintLabel(pixels, 5, 27, 18);  // section 6's label rubbed out, the face made plain
  // Rubbing out the ink is not enough: the face's other shades would still stand apart from 18 and
  // could be measured as ink.
  repaintLabel(pixels, 5, 19, 18);
  repaintLabel(pixels, 5, 20, 18);
  // Section 9 on the old face: greys 20, 21 and 22 dithered; its ink is still 27, not the
  // dither's other shades.
  const tools::LabelBand band = tools::menuLabelBands()[8];
  for (int y = band.top; y <= band.bottom; ++y) {
    for (int x = band.left; x <= band.right; ++x) {
      std::uint8_t& pixel = pixels[static_cast<std::size_t>(y * kWidth + x)];
      if (pixel != 27) {
        // Half of the repainted pixels become 21, where x + y is odd, and about a quarter each
        // become 20 and 22. This makes 21 the commonest shade, and it is the one expected as the
        // face.
        pixel = static_cast<std::uint8_t>((x + y) % 4 == 0 ? 20 : (x + y) % 4 == 2 ? 22 : 21);
      }
    }
  }
  const std::vector<RegionProblem> problems =
      tools::checkLabelContrast(pixels, magazineTable(), tools::menuLabelBands());
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].region, "the label of the button of section 4");
  // The problem's colour is the ink that was found, not the face behind it.
  EXPECT_EQ(problems[0].colour, 22);
  EXPECT_NE(problems[0].message.find("(columns 190..310, rows 64..74): the ink 22 (38, 38, 38) on "
                                     "the face 18 (52, 52, 52) has a contrast of 1.87:1, below "
                                     "the 4.50:1"),
            std::string::npos)
      << problems[0].message;
  EXPECT_EQ(problems[1].region, "the label of the button of section 6");
  EXPECT_NE(problems[1].message.find("holds no label"), std::string::npos) << problems[1].message;
  EXPECT_EQ(problems[2].region, "the label of the button of section 9");
  EXPECT_NE(problems[2].message.find("the ink 27 (21, 21, 21) on the face 21 (42, 42, 42) has a "
                                     "contrast of 3.21:1"),
            std::string::npos)
      << problems[2].message;
  // The unaltered picture passes the same check, so the problems above come from the repainting
  // alone. A picture without label bands gets an empty list.
  EXPECT_TRUE(tools::checkLabelContrast(menuPixels(), magazineTable(), tools::menuLabelBands()).empty());
  EXPECT_TRUE(tools::pictureLabelBandsNamed("article").empty());
}

// A PNG of the menu picture drawn in `palette`.
std::string menuPng(std::vector<std::array<std::uint8_t, 3>> palette, int width = kWidth, int height = kHeight) {
  // Fits the pixels to the requested size: 320 x 199 drops the last row, while 200 x 320 keeps all
  // 64000 pixels and only breaks the rows at other places. A larger size would be filled up with
  // entry 0.
  std::vector<std::uint8_t> indices = menuPixels();
  indices.resize(static_cast<std::size_t>(width * height), 0);
  return tools::encodeIndexedPng(IndexedPicture{width, height, indices, std::move(palette)});
}

// Decoding and the comparison with the magazine's form run as one call, so a test that expects a
// refusal need not know which step throws.
std::vector<std::uint8_t> readIndices(const std::string& pngBytes) {
  return tools::fullScreenIndices(tools::decodeIndexedPng(pngBytes), magazineTable());
}

TEST(MenuPictureFile, TakesPixelsByPaletteIndexFromAPictureInTheMagazinePalette) {
  const auto palette = tools::pngPaletteOf(magazineTable());
  EXPECT_EQ(readIndices(menuPng(palette)), menuPixels());

  // Editors' programs widen 6-bit colours to 8 bits in more than one way.
  const std::pair<const char*, int (*)(int)> widenings[] = {
      {"times four", [](int v) { return v * 4; }},
      {"times 255/63, rounded", [](int v) { return (v * 255 + 31) / 63; }},
  };
  for (const auto& [what, widen] : widenings) {
    // The two widenings give different bytes for the same colour: 63 becomes 252 in one and 255 in
    // the other, and 21 becomes 84 or 85. Both must be recognised as the magazine's entry and
    // leave the indices unchanged.
    auto widened = palette;
    for (std::size_t i = 0; i < widened.size(); ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        // Widens from the compiled 6-bit values; the copied palette is already in 8 bits and would
        // be widened twice.
        widened[i][c] = static_cast<std::uint8_t>(widen(content::magazinePalette[3 * i + c]));
      }
    }
    EXPECT_EQ(readIndices(menuPng(widened)), menuPixels()) << what;
  }

  // A file may leave out palette entries past the last one it uses.
  int highest = 0;
  for (std::uint8_t index : menuPixels()) highest = std::max<int>(highest, index);
  auto shortened = palette;
  // The size is one more than the highest index, because that entry itself is still needed.
  shortened.resize(static_cast<std::size_t>(highest) + 1);
  EXPECT_EQ(readIndices(menuPng(shortened)), menuPixels());
}

TEST(MenuPictureFile, RejectsPicturesNotInTheMagazineForm) {
  const auto palette = tools::pngPaletteOf(magazineTable());
  auto recoloured = palette;
  recoloured[151] = {0, 0, 255};  // the magazine has (0, 2, 22) there
  auto swapped = palette;
  // Both colours remain in the palette, but at each other's place. Entry 18 then holds grey 19's
  // (48, 48, 48), so the check must compare entry by entry and not just look for known colours.
  std::swap(swapped[18], swapped[19]);

  // The process number keeps test runs at the same time from writing to one file. The file is read
  // back and removed before the cases start, so a failing case leaves nothing behind.
  const std::filesystem::path rgbFile =
      std::filesystem::temp_directory_path() / ("quill-menu-rgb-" + std::to_string(::getpid()) + ".png");
  RgbImage rgb;
  rgb.width = kWidth;
  rgb.height = kHeight;
  rgb.pixels.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
  writeRgbPng(rgbFile, rgb);
  const std::string rgbBytes = tools::readWholeFile(rgbFile.string());
  std::filesystem::remove(rgbFile);

  struct Case {
    const char* what;
    std::string bytes;
    std::string messagePart;
  };
  // Each case gives only the part of the message that identifies its fault. The palette messages
  // are in 6-bit values, so the blue written as 255 is expected as 63. The shortened file keeps
  // its PNG signature and so must fail later than the GIF text does.
  const Case cases[] = {
      {"one row short", menuPng(palette, 320, 199), "320 x 199 pixels; it must be 320 x 200"},
      {"turned on its side", menuPng(palette, 200, 320), "200 x 320 pixels"},
      {"one colour changed", menuPng(recoloured), "palette entry 151 of the picture is (0, 0, 63)"},
      {"two greys swapped", menuPng(swapped), "palette entry 18 of the picture is (48, 48, 48)"},
      {"an RGB file", rgbBytes, "not indexed colour"},
      {"no PNG at all", "GIF89a not a png file", "not a PNG file"},
      {"a PNG cut short", menuPng(palette).substr(0, 400), "ends early"},
  };
  for (const Case& c : cases) {
    try {
      readIndices(c.bytes);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SourceError& error) {
      EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace quill
