// The SDL host's window: shows rendered VGA pictures at the 4:3 shape of a
// PC monitor, sharp, letterboxed in black, and maps the window's points back
// to the mouse driver's virtual screen.
//
// A picture (320x200 or 720x400) is first enlarged by whole factors with
// nearest-pixel scaling, to at least the size it is shown at, and then
// scaled smoothly to that size: pixels stay sharp and of even size, only
// their edges are shared between neighbouring screen pixels.
//
// With a graphics card the renderer does both steps on it for the whole
// picture. Without one the host scales on the processor (SharpScaler) only
// the parts of the picture that changed, into the window's own pixels, and
// sends only those parts to the desktop, all in one update: on X11 from
// memory shared with the X server, with no round trip (X11Canvas), elsewhere
// through SDL's window surface.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/present/PollingRules.h"
#include "host/present/SharpScaler.h"
#include "host/present/VgaRenderer.h"
#include "host/sdl/X11Canvas.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace quill {

// A rectangle of the window's drawable area, in its pixels.
struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// The largest 4:3 rectangle centred in an output of this size.
ViewRect letterboxedView(int outputWidth, int outputHeight);

// The driver position under a point of the output (in output pixels) when the
// screen is shown in `view`; points outside the view go to the nearest edge.
DriverPosition driverPositionAt(double outputX, double outputY, ViewRect view);

// The renderer's textures for the sharp scale: the picture, and the picture
// enlarged by whole factors.
struct SharpTextures {
  SDL_Texture* picture = nullptr;
  SDL_Texture* prescaled = nullptr;
};
void dropSharpTextures(SharpTextures& textures);
// Draws the picture into the renderer's output, in its 4:3 view on black, and
// presents it.
void renderSharp(SDL_Renderer* renderer, SharpTextures& textures, const RgbImage& picture);

// Where the window system's events for a window arrive: on X11, the
// connection to the X server, which the host can look at without pumping SDL
// and sleep on to the microsecond. Elsewhere not usable: the host then pumps
// and waits through SDL.
class WindowEvents {
 public:
  WindowEvents() = default;
  explicit WindowEvents(SDL_Window* window);
  bool usable() const { return fd_ >= 0; }
  // Events have arrived, read or not yet (no round trip to the server).
  bool arrived() const;
  // Sends the requests made since it last did, then sleeps until events
  // arrive, a signal comes or timeoutUs has passed; true when events arrived.
  bool wait(std::uint64_t timeoutUs);

 private:
  void* display_ = nullptr;  // the X11 Display
  int fd_ = -1;
  unsigned long flushedBefore_ = 0;  // the request number next after the last flush
};

class SdlWindow {
 public:
  // Opens a resizable window (throws std::runtime_error when it cannot).
  SdlWindow(const std::string& title, int width, int height);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Shows the picture, filling the window's 4:3 view. Only the pixels in
  // the rectangles `changed` differ from the picture shown before, unless the
  // window's size or the picture's changed since.
  void show(const RgbImage& picture, const std::vector<PixelRect>& changed);
  // What showing one more rectangle costs, in picture pixels: the figure of
  // a 960x720 view (kPixelsARectCosts), less in a larger one, where each
  // picture pixel is more of the view's to scale and send.
  long long pixelsARectCosts() const;
  // Between the window and the desktop's full screen (Alt+Enter).
  void toggleFullScreen();
  bool fullScreen() const { return fullScreen_; }
  void hide();
  void setTitle(const std::string& title);  // UTF-8
  // The driver position under a point given in window coordinates, as SDL's
  // mouse events give them.
  DriverPosition driverPositionAtWindowPoint(int windowX, int windowY) const;
  // The renderer lost its textures (a device or target reset); they are made
  // again at the next show.
  void dropTextures();
  WindowEvents events() const { return WindowEvents(window_); }

 private:
  // Without a window manager, full screen is the window made to cover the
  // display (cover) or put back at its place and size.
  void coverDisplay(bool cover);
  // The window's size in pixels.
  void outputSize(int& width, int& height) const;
  // False when the window's pixels cannot be drawn in.
  bool showOnSurface(const RgbImage& picture, const std::vector<PixelRect>& changed);
  // The window's pixels: the canvas's, or SDL's window surface.
  std::optional<CanvasPixels> canvasPixels();
  std::optional<CanvasPixels> surfacePixels();
  // Sends drawn rectangles of the window's pixels to the desktop.
  void send(const std::vector<PixelRect>& rects);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // with a graphics card, else null
  SharpTextures textures_;
  SharpScaler scaler_;
  // The surface and picture size last drawn, to know when all is needed.
  SDL_Surface* drawnSurface_ = nullptr;
  int drawnSurfaceWidth_ = 0;
  int drawnSurfaceHeight_ = 0;
  bool fullScreen_ = false;
  ViewRect windowedPlace_;             // the window's place before it covered the display
  std::unique_ptr<X11Canvas> canvas_;  // X11 only
};

}  // namespace quill
