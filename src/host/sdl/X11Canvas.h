// The pixels of a window on X11 that the host draws in itself, and their way
// to the X server, on a connection of the canvas's own.
//
// Where the server runs on this machine the pixels lie in memory shared with
// it (MIT-SHM): a put is one small request, whatever its size, and the server
// reports when it has read the pixels with an event on the canvas's
// connection, which the canvas reads before it next hands the pixels out.
// The host sleeps on SDL's connection, not this one, so no put wakes it, and
// the program's thread waits for the server only when a frame is drawn
// before the server has read the one before (SDL's own shared-memory path
// waits for a round trip after every put). Elsewhere the pixels are the
// process's and go in the requests themselves, which take no answer either.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/present/SharpScaler.h"

struct SDL_Window;

namespace quill {

// Pixels to draw a window's picture in: `pitch` pixels a row.
struct CanvasPixels {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  ChannelShifts shifts;
  bool fresh = false;  // new pixels, not those drawn before
};

class X11Canvas {
 public:
  // Null when the window is not an X11 window with 32-bit pixels, or no
  // second connection to its server can be had.
  static std::unique_ptr<X11Canvas> open(SDL_Window* window);
  ~X11Canvas();
  X11Canvas(const X11Canvas&) = delete;
  X11Canvas& operator=(const X11Canvas&) = delete;

  // width x height pixels to draw in, once the server has read those put
  // before; made anew (and fresh) when their size changes. Nullopt when
  // they cannot be had.
  std::optional<CanvasPixels> pixels(int width, int height);
  // Sends these rectangles of the pixels to the window, in one flush.
  void put(const std::vector<PixelRect>& rects);
  // Whether the pixels lie in memory shared with the server.
  bool shared() const;

 private:
  struct Connection;
  explicit X11Canvas(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace quill
