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

constexpr int kWidth = 320;
constexpr int kHeight = 200;

int menuPixel(int x, int y) { return content::menuPicture.pixels[y * kWidth + x]; }

std::vector<std::uint8_t> menuPixels() {
  return std::vector<std::uint8_t>(content::menuPicture.pixels,
                                   content::menuPicture.pixels + kFrameBufferBytes);
}

PaletteTable magazineTable() {
  PaletteTable table;
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    table.entries[i] =
        tools::Rgb6{content::magazinePalette[3 * i], content::magazinePalette[3 * i + 1],
                    content::magazinePalette[3 * i + 2]};
  }
  return table;
}

TEST(ContentMenuPicture, KeepsTheRegionsTheMenuDrawsOn) {
  ASSERT_NE(content::menuPicture.pixels, nullptr);
  EXPECT_EQ(content::menuPicture.name, "menuPicture");
  for (int button = 0; button < 10; ++button) {
    for (int x = 175; x <= 316; ++x) {
      for (int y = 20 * button; y <= 20 * button + 18; ++y) {
        ASSERT_GE(menuPixel(x, y), 18) << "button " << button << " at (" << x << ", " << y << ")";
        ASSERT_LE(menuPixel(x, y), 27) << "button " << button << " at (" << x << ", " << y << ")";
      }
      ASSERT_EQ(menuPixel(x, 20 * button + 19), 0)
          << "row below button " << button << ", column " << x;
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
  EXPECT_TRUE(tools::checkPictureRegions(menuPixels(), tools::menuPictureRegions()).empty());
}

// Each button carries a label in darker greys on its lighter face, and the title panels on
// the left are drawn in the palette's further ramps.
TEST(ContentMenuPicture, ButtonsAreLabelledAndTheLeftPartHoldsTheArt) {
  for (int button = 0; button < 10; ++button) {
    int inkPixels = 0;
    std::set<int> greys;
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
  EXPECT_GT(rampPixels, 125 * kHeight * 3 / 4);
  EXPECT_GE(colours.size(), 60u);
}

TEST(MenuPictureChecks, NamesTheRegionAndThePixelThatBreaksIt) {
  const test::RegionCase cases[] = {
      {"a grey in the arrow's lane", 150, 100, 22, "the arrow's lane"},
      {"the lane's left edge", 127, 199, 1, "the arrow's lane"},
      {"the lane's right edge, top row", 174, 0, 255, "the arrow's lane"},
      {"the arrow's start columns", 125, 1, 7, "the arrow's start columns"},
      {"the arrow's start columns, last row", 126, 21, 48, "the arrow's start columns"},
      {"a button pixel lighter than the ramp", 200, 65, 17, "the button of section 4"},
      {"a button pixel darker than the ramp", 316, 198, 28, "the button of section 10"},
      {"a black pixel on a button", 175, 0, 0, "the button of section 1"},
      {"a grey in the row below a button", 250, 39, 20,
       "the black row below the button of section 2"},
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
    pixels[static_cast<std::size_t>(59 * kWidth + x)] =
        21;  // the black row below button 3 drawn over
  }
  for (int y = 0; y < kHeight; ++y) {
    pixels[static_cast<std::size_t>(y * kWidth + 140)] = 19;  // a line down the lane
  }
  const std::vector<RegionProblem> problems =
      tools::checkPictureRegions(pixels, tools::menuPictureRegions());
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].region, "the black row below the button of section 3");
  EXPECT_EQ(problems[0].x, 175);
  EXPECT_EQ(problems[0].wrongPixels, 142);
  EXPECT_NE(problems[0].message.find("takes black (entry 0) only (142 wrong pixels there)"),
            std::string::npos)
      << problems[0].message;
  EXPECT_EQ(problems[1].region, "the arrow's lane");
  EXPECT_EQ(problems[1].y, 0);
  EXPECT_EQ(problems[1].wrongPixels, 200);
}

// A PNG of the menu picture drawn in `palette`.
std::string menuPng(std::vector<std::array<std::uint8_t, 3>> palette, int width = kWidth,
                    int height = kHeight) {
  std::vector<std::uint8_t> indices = menuPixels();
  indices.resize(static_cast<std::size_t>(width * height), 0);
  return tools::encodeIndexedPng(IndexedPicture{width, height, indices, std::move(palette)});
}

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
    auto widened = palette;
    for (std::size_t i = 0; i < widened.size(); ++i) {
      for (std::size_t c = 0; c < 3; ++c) {
        widened[i][c] = static_cast<std::uint8_t>(widen(content::magazinePalette[3 * i + c]));
      }
    }
    EXPECT_EQ(readIndices(menuPng(widened)), menuPixels()) << what;
  }

  // A file may leave out palette entries past the last one it uses.
  int highest = 0;
  for (std::uint8_t index : menuPixels()) highest = std::max<int>(highest, index);
  auto shortened = palette;
  shortened.resize(static_cast<std::size_t>(highest) + 1);
  EXPECT_EQ(readIndices(menuPng(shortened)), menuPixels());
}

TEST(MenuPictureFile, RejectsPicturesNotInTheMagazineForm) {
  const auto palette = tools::pngPaletteOf(magazineTable());
  auto recoloured = palette;
  recoloured[151] = {0, 0, 255};  // the magazine has (0, 2, 22) there
  auto swapped = palette;
  std::swap(swapped[18], swapped[19]);

  const std::filesystem::path rgbFile = std::filesystem::temp_directory_path() /
                                        ("quill-menu-rgb-" + std::to_string(::getpid()) + ".png");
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
      EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos)
          << c.what << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace quill
