// The SDL window's geometry: where the 4:3 picture sits in a window of any
// shape, and which mouse driver position a point of the window is.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/present/SharpScaler.h"
#include "host/sdl/SdlWindow.h"

namespace quill {
namespace {

TEST(SdlView, PictureIsTheLargestCentredFourByThreeRectangle) {
  struct Case {
    int width;
    int height;
    ViewRect view;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},                                         // the default window: no border
      {640, 480, {0, 0, 640, 480}},    {1920, 1080, {240, 0, 1440, 1080}},  // wide: black bars left and right
      {800, 800, {0, 100, 800, 600}},                                       // tall: bars above and below
      {1001, 500, {167, 0, 666, 500}},                                      // odd sizes round down, stay centred
      {321, 240, {0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letterboxedView(c.width, c.height), c.view) << c.width << "x" << c.height;
  }
}

TEST(SdlView, WindowPointsMapToTheDriversVirtualScreen) {
  struct Case {
    double x;
    double y;
    ViewRect view;
    DriverPosition position;
  };
  const ViewRect fill{0, 0, 960, 720};
  const ViewRect barred{240, 0, 1440, 1080};
  const Case cases[] = {
      {0, 0, fill, {0, 0}},
      {959, 719, fill, {639, 199}},
      {480, 360, fill, {320, 100}},
      {1.5, 18, fill, {1, 5}},    // 1.5 pixels of 960 are one driver unit of 640
      {1.4, 17.9, fill, {0, 4}},  // floors, never rounds up
      {100, 50, barred, {0, 9}},  // on the black bar: the left edge
      {1800, 1079, barred, {639, 199}},
      {240 + 720, 540, barred, {320, 100}},
      {-5, -5, fill, {0, 0}},
      {5000, 5000, fill, {639, 199}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(driverPositionAt(c.x, c.y, c.view), c.position) << "(" << c.x << ", " << c.y << ")";
  }
}

TEST(SdlView, PrescaleReachesTheShownSizeWithTheSmallestWholeFactor) {
  struct Case {
    int picture;
    int view;
    int factor;
  };
  const Case cases[] = {
      {320, 960, 3},                                                 // exact: nearest scaling alone, nothing smoothed
      {200, 720, 4},                                                 // 3.6 rounds up: the smooth step only shrinks
      {720, 960, 2},   {400, 720, 2}, {720, 720, 1}, {720, 360, 1},  // a small window shrinks the picture itself
      {320, 3840, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wholeFactor(c.picture, c.view), c.factor) << c.picture << " to " << c.view;
  }
}

// A picture of hard edges: single pixels of unrelated colours.
RgbImage speckledPicture(int width, int height) {
  RgbImage picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  std::uint32_t seed = 12345;
  for (std::uint32_t& pixel : picture.pixels) {
    seed = seed * 1103515245 + 12345;
    pixel = seed >> 8 & 0xFFFFFF;
  }
  return picture;
}

// The largest difference of one channel between two 0x00RRGGBB pixels.
int channelDistance(std::uint32_t a, std::uint32_t b) {
  int distance = 0;
  for (int shift : {0, 8, 16}) {
    distance = std::max(distance, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  }
  return distance;
}

struct ScaleCase {
  int pictureWidth;
  int pictureHeight;
  int outputWidth;
  int outputHeight;
};
// Both modes' pictures at whole and broken factors, 4:3 and letterboxed.
constexpr ScaleCase kScaleCases[] = {
    {320, 200, 960, 720},  {720, 400, 960, 720},   {320, 200, 640, 480}, {720, 400, 1440, 800},
    {720, 400, 1000, 700}, {320, 200, 1111, 1200}, {720, 400, 333, 250}, {320, 200, 1920, 1080},
};

// The processor's scale against the renderer's two steps (SDL's software
// renderer): the same picture within one level of each channel, bars black.
TEST(SharpScale, MatchesTheRenderersEnlargeThenSmoothFit) {
  for (const ScaleCase& c : kScaleCases) {
    const RgbImage picture = speckledPicture(c.pictureWidth, c.pictureHeight);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, c.outputWidth, c.outputHeight, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    SharpTextures textures;
    renderSharp(renderer, textures, picture);

    const ViewRect view = letterboxedView(c.outputWidth, c.outputHeight);
    std::vector<std::uint32_t> ours(static_cast<std::size_t>(c.outputWidth) * c.outputHeight, 0);
    SharpScaler scaler;
    scaler.prepare(picture.width, picture.height, view.width, view.height);
    scaler.scale(picture, {0, 0, view.width, view.height}, ours.data() + view.y * c.outputWidth + view.x, c.outputWidth,
                 {});

    int worst = 0;
    int worstX = 0;
    int worstY = 0;
    for (int y = 0; y < c.outputHeight; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(target->pixels) +
                                                               static_cast<std::ptrdiff_t>(y) * target->pitch);
      for (int x = 0; x < c.outputWidth; ++x) {
        const int distance = channelDistance(row[x] & 0xFFFFFF, ours[static_cast<std::size_t>(y) * c.outputWidth + x]);
        if (distance > worst) {
          worst = distance;
          worstX = x;
          worstY = y;
        }
      }
    }
    EXPECT_LE(worst, 1) << c.pictureWidth << "x" << c.pictureHeight << " in " << c.outputWidth << "x" << c.outputHeight
                        << ", at (" << worstX << ", " << worstY << ")";
    dropSharpTextures(textures);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
  }
}

// Scaling only the view's part that shows a changed rectangle gives the same
// view as scaling everything again.
TEST(SharpScale, ChangedRectangleAloneGivesTheWholeScalesPixels) {
  struct Change {
    ScaleCase size;
    PixelRect changed;
  };
  const Change changes[] = {
      {{320, 200, 960, 720}, {100, 50, 16, 16}},   // the pointer's square
      {{720, 400, 1000, 700}, {0, 384, 720, 16}},  // a text row at the bottom
      {{720, 400, 333, 250}, {719, 0, 1, 1}},      // a corner, shrunk
      {{320, 200, 1111, 1200}, {31, 7, 1, 150}},
  };
  for (const Change& c : changes) {
    RgbImage picture = speckledPicture(c.size.pictureWidth, c.size.pictureHeight);
    const ViewRect view = letterboxedView(c.size.outputWidth, c.size.outputHeight);
    SharpScaler scaler;
    scaler.prepare(picture.width, picture.height, view.width, view.height);
    const PixelRect all{0, 0, view.width, view.height};
    std::vector<std::uint32_t> updated(static_cast<std::size_t>(view.width) * view.height);
    scaler.scale(picture, all, updated.data(), view.width, {});
    for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y) {
      for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x) {
        picture.pixels[static_cast<std::size_t>(y) * picture.width + x] ^= 0x808080;
      }
    }
    scaler.scale(picture, scaler.viewRectShowing(c.changed), updated.data(), view.width, {});
    std::vector<std::uint32_t> whole(updated.size());
    scaler.scale(picture, all, whole.data(), view.width, {});
    EXPECT_EQ(updated, whole) << "change at (" << c.changed.x << ", " << c.changed.y << ") in " << c.size.outputWidth
                              << "x" << c.size.outputHeight;
  }
}

}  // namespace
}  // namespace quill
