// The window's pixels in memory shared with the X server: what is drawn and
// put shows in the window, a frame drawn right after the one before (before
// the server can have read it) does not spoil it, a put of a rectangle
// changes only that rectangle, and pixels of a new size come fresh.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/sdl/X11Canvas.h"
#include "window/XSession.h"

namespace quill::test {
namespace {

constexpr const char* kXvfbPath = QUILL_XVFB;
constexpr int kWidth = 200;
constexpr int kHeight = 150;

std::uint32_t onScreen(std::uint32_t rgb, const ChannelShifts& shifts) {
  return (rgb >> 16 & 0xFF) << shifts.red | (rgb >> 8 & 0xFF) << shifts.green | (rgb & 0xFF) << shifts.blue;
}

void fill(const CanvasPixels& pixels, PixelRect rect, std::uint32_t rgb) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    std::fill_n(pixels.pixels + static_cast<std::ptrdiff_t>(y) * pixels.pitch + rect.x, rect.width,
                onScreen(rgb, pixels.shifts));
  }
}

// The window's picture once the server has read every put (the canvas
// waits for that before it hands its pixels out again).
WindowPicture shownPicture(X11Canvas& canvas, XClient& client, Window window) {
  EXPECT_TRUE(canvas.pixels(kWidth, kHeight));
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (std::optional<WindowPicture> picture = client.tryCapture(window)) return *picture;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the window could not be read";
  return {};
}

TEST(X11Canvas, WhatIsDrawnAndPutShowsInTheWindow) {
  const XvfbServer server(kXvfbPath, 640, 480);
  ::setenv("DISPLAY", server.display().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* sdlWindow = SDL_CreateWindow("canvas", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
  ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
  XClient client(server.display());
  std::optional<Window> window;
  for (int attempt = 0; attempt < 200 && !window; ++attempt) {
    window = client.findShownWindow("canvas");
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(window);
  {
    std::unique_ptr<X11Canvas> canvas = X11Canvas::open(sdlWindow);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->shared()) << "an X server on this machine shares its memory";

    std::optional<CanvasPixels> pixels = canvas->pixels(kWidth, kHeight);
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(pixels->fresh);
    EXPECT_GE(pixels->pitch, kWidth);
    // Two whole frames back to back: the second is drawn as soon as the
    // canvas hands the pixels out, and the window shows it whole.
    fill(*pixels, {0, 0, kWidth, kHeight}, 0xFF0000);
    canvas->put({{0, 0, kWidth, kHeight}});
    pixels = canvas->pixels(kWidth, kHeight);
    ASSERT_TRUE(pixels);
    EXPECT_FALSE(pixels->fresh);
    fill(*pixels, {0, 0, kWidth, kHeight}, 0x0000FF);
    canvas->put({{0, 0, kWidth, kHeight}});
    WindowPicture picture = shownPicture(*canvas, client, *window);
    ASSERT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.at(0, 0), 0x0000FFu);
    EXPECT_EQ(picture.at(kWidth - 1, kHeight - 1), 0x0000FFu);

    // Two rectangles drawn, one put: only that one changes in the window.
    pixels = canvas->pixels(kWidth, kHeight);
    ASSERT_TRUE(pixels);
    fill(*pixels, {10, 20, 30, 40}, 0xFFFFFF);
    fill(*pixels, {100, 20, 30, 40}, 0x00FF00);
    canvas->put({{10, 20, 30, 40}});
    picture = shownPicture(*canvas, client, *window);
    EXPECT_EQ(picture.at(10, 20), 0xFFFFFFu);
    EXPECT_EQ(picture.at(39, 59), 0xFFFFFFu);
    EXPECT_EQ(picture.at(40, 60), 0x0000FFu);
    EXPECT_EQ(picture.at(9, 20), 0x0000FFu);
    EXPECT_EQ(picture.at(100, 20), 0x0000FFu) << "drawn but not put";

    pixels = canvas->pixels(kWidth + 100, kHeight);
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(pixels->fresh) << "pixels of a new size";
    EXPECT_GE(pixels->pitch, kWidth + 100);
  }
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
}

}  // namespace
}  // namespace quill::test
