// The article background as compiled into the program, and the build's check of the regions
// the pages, the level meters and the panel rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "content/IssueContent.h"
#include "core/PictureChecks.h"
#include "support/PictureRegionCase.h"

namespace quill {
namespace {

constexpr int kWidth = 320;

// Pixels lie row by row, so (5, 2) is at 2 * 320 + 5 = 645. The int result also makes failure
// messages print a number and not a character.
int backgroundPixel(int x, int y) { return content::articleBackground.pixels[y * kWidth + x]; }

// A copy of its own for each caller, as the region checks take the picture as a vector.
std::vector<std::uint8_t> backgroundPixels() {
  return std::vector<std::uint8_t>(content::articleBackground.pixels,
                                   content::articleBackground.pixels + kFrameBufferBytes);
}

bool isBlue(int colour) { return colour >= 151 && colour <= 159; }

// Spells the regions out in plain loops, then puts the same picture through the build's own check,
// so the two descriptions have to agree. The ASSERTs stop at the first wrong pixel.
TEST(ContentArticleBackground, KeepsTheRegionsThePagesAndTheMetersDrawOn) {
  // This comes first because every later step reads through the pointer.
  ASSERT_NE(content::articleBackground.pixels, nullptr);
  EXPECT_EQ(content::articleBackground.name, "articleBackground");
  for (int y = 0; y <= 149; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(backgroundPixel(x, y), 0) << "page area at (" << x << ", " << y << ")";
    }
  }
  // The frame rows end at column 318; column 319 has its own rule, black, in the loop below.
  for (int x = 0; x <= 318; ++x) {
    ASSERT_TRUE(isBlue(backgroundPixel(x, 150))) << "top frame, column " << x;
    ASSERT_TRUE(isBlue(backgroundPixel(x, 199))) << "bottom frame, column " << x;
  }
  for (int y = 150; y <= 199; ++y) {
    // The left edge and the two lines that divide the panel, one before the grey picture and one
    // before the arrows. They run from the top frame row to the bottom one and share their end
    // pixels with those rows.
    for (int x : {0, 258, 307}) {
      ASSERT_TRUE(isBlue(backgroundPixel(x, y))) << "frame line at (" << x << ", " << y << ")";
    }
    ASSERT_EQ(backgroundPixel(319, y), 0) << "column 319, row " << y;
  }
  // Each meter is 11 columns by 41 rows: centre 50 gives columns 45..55 on rows 154..194. It has
  // to start out black.
  for (int centre : {50, 100, 150, 200}) {
    for (int y = 154; y <= 194; ++y) {
      for (int x = centre - 5; x <= centre + 5; ++x) {
        ASSERT_EQ(backgroundPixel(x, y), 0) << "meter at (" << x << ", " << y << ")";
      }
    }
  }
  // The plate is the 48 by 48 area that lies between the lines at 258 and 307 and inside the frame
  // rows.
  for (int y = 151; y <= 198; ++y) {
    for (int x = 259; x <= 306; ++x) {
      const int colour = backgroundPixel(x, y);
      ASSERT_TRUE(colour == 7 || colour == 8 || colour == 15)
          << "grey picture at (" << x << ", " << y << "): " << colour;
    }
  }
  // Each key is 14 rows high, so they cover rows 153..166 and 183..196, from just right of the
  // line at 307 up to column 318.
  for (int top : {153, 183}) {
    for (int y = top; y < top + 14; ++y) {
      for (int x = 308; x <= 318; ++x) {
        ASSERT_GE(backgroundPixel(x, y), 74) << "arrow at (" << x << ", " << y << ")";
        ASSERT_LE(backgroundPixel(x, y), 79) << "arrow at (" << x << ", " << y << ")";
      }
    }
  }
  // An empty result means no region is broken; the test at the end of the file shows that the
  // check does find faults.
  EXPECT_TRUE(tools::checkPictureRegions(backgroundPixels(), tools::articleBackgroundRegions()).empty());
}

// The widths of the darkest yellow (the engraved arrow) on the rows of a key's face.
std::vector<int> arrowInkWidths(int keyTop) {
  std::vector<int> widths;
  // The face leaves out the key's rim: a key at 153 is read on rows 155..164, columns 310..316.
  for (int y = keyTop + 2; y <= keyTop + 11; ++y) {
    int width = 0;
    for (int x = 310; x <= 316; ++x) width += backgroundPixel(x, y) == 74 ? 1 : 0;
    // Rows without ink are left out, so front() is the arrow's first inked row and back() its
    // last.
    if (width > 0) widths.push_back(width);
  }
  return widths;
}

// The key on top carries an arrow whose point is its top row, the key below one whose point
// is its bottom row; the plate is drawn in all three of its greys, not left blank.
TEST(ContentArticleBackground, ArrowsPointUpAndDownAndThePlateIsDrawn) {
  const std::vector<int> up = arrowInkWidths(153);
  const std::vector<int> down = arrowInkWidths(183);
  // At least six rows must have ink before front(), back() and the middle element are read. ASSERT
  // stops here otherwise, since reading them from an empty list is undefined.
  ASSERT_GE(up.size(), 6u);
  ASSERT_GE(down.size(), 6u);
  EXPECT_EQ(up.front(), 1);
  // A tip one pixel wide would also fit a plain vertical stroke; the wider middle row is what
  // makes it an arrow. For six rows the middle is element 3.
  EXPECT_GT(up[up.size() / 2], up.front());
  EXPECT_EQ(down.back(), 1);
  EXPECT_GT(down[down.size() / 2], down.back());

  std::set<int> greys;
  int darkPixels = 0;
  // One pixel inside the plate on each side, so a border alone cannot supply the greys.
  for (int y = 152; y <= 197; ++y) {
    for (int x = 260; x <= 305; ++x) {
      greys.insert(backgroundPixel(x, y));
      darkPixels += backgroundPixel(x, y) == 8 ? 1 : 0;
    }
  }
  // Equality works both ways: each of the three greys must occur and no other colour may.
  EXPECT_EQ(greys, (std::set<int>{7, 8, 15}));
  // The area holds 46 * 46 = 2116 pixels, so more than 200 dark ones are over about a tenth of it,
  // not a few specks.
  EXPECT_GT(darkPixels, 200);
}

TEST(ArticleBackgroundChecks, NamesTheRegionAndThePixelThatBreaksIt) {
  // Each case sets one pixel: column, row, colour, the region that must be named and, in some, the
  // rule the message must quote. Many sit on a corner or use a colour next to the allowed range:
  // (45, 154) is the first pixel of meter 1, and 73 and 160 lie just outside 74..79 and 151..159.
  // The last five, with nullptr, change pixels outside all regions, where nothing may be reported;
  // (100, 153) is one row above meter 2.
  const test::RegionCase cases[] = {
      {"a red dot among the page text", 160, 75, 35, "the page area", "black (entry 0)"},
      {"the page area's last row", 0, 149, 151, "the page area"},
      {"the page area's right column", 319, 0, 15, "the page area"},
      {"black in the top frame", 100, 150, 0, "the panel's top frame row", "blues 151..159"},
      {"a night blue, not a frame blue", 318, 199, 160, "the panel's bottom frame row"},
      {"the left frame line", 0, 198, 0, "the panel's left frame line"},
      {"a grey on the line left of the plate", 258, 170, 7, "the frame line left of the grey picture"},
      {"a yellow on the line left of the arrows", 307, 151, 74, "the frame line left of the arrows"},
      {"a mark left in meter 1", 45, 154, 25, "the meter of channel 1"},
      {"a tick inside meter 4", 205, 194, 157, "the meter of channel 4"},
      {"a ramp grey in the plate", 282, 174, 16, "the grey picture", "greys 7, 8 and 15"},
      {"black in the plate's corner", 259, 151, 0, "the grey picture"},
      {"white in the plate", 306, 198, 255, "the grey picture"},
      {"an orange in the up arrow", 308, 153, 73, "the up arrow"},
      {"black in the down arrow", 318, 196, 0, "the down arrow", "yellows 74..79"},
      {"blue in column 319", 319, 150, 151, "column 319"},
      {"the window above meter 2", 100, 153, 157, nullptr},
      {"the window below meter 3", 150, 195, 157, nullptr},
      {"a tick beside meter 1", 43, 180, 154, nullptr},
      {"a label left of the meters", 10, 160, 139, nullptr},
      {"between the arrows", 313, 175, 223, nullptr},
  };
  for (const test::RegionCase& c : cases) {
    // Each case starts from a new copy of the picture, so no changed pixel carries over into the
    // next.
    test::expectRegionCase(backgroundPixels(), tools::articleBackgroundRegions(), c);
  }
}

}  // namespace
}  // namespace quill
