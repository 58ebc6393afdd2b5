// The SDL host's window: shows rendered VGA pictures at the 4:3 shape of a
// PC monitor, sharp, letterboxed in black, and maps the window's points back
// to the mouse driver's virtual screen.
//
// A picture (320x200 or 720x400) is first enlarged by whole factors with
// nearest-pixel scaling, to at least the size it is shown at, and then
// scaled smoothly to that size: pixels stay sharp and of even size, only
// their edges are shared between neighbouring screen pixels.
#pragma once

#include <string>

#include "host/VgaRenderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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

// A position in the mouse driver's virtual screen (x 0..639, y 0..199).
struct DriverPosition {
  int x = 0;
  int y = 0;
  friend bool operator==(const DriverPosition&, const DriverPosition&) = default;
};

// The driver position under a point of the output (in output pixels) when the
// screen is shown in `view`; points outside the view go to the nearest edge.
DriverPosition driverPositionAt(double outputX, double outputY, ViewRect view);

// The whole factor a picture side of pictureSize is enlarged by before it is
// scaled smoothly to viewSize: the smallest that reaches viewSize, at least 1.
int prescaleFactor(int pictureSize, int viewSize);

class SdlWindow {
 public:
  // Opens a resizable window (throws std::runtime_error when it cannot).
  SdlWindow(const std::string& title, int width, int height);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Shows the picture, filling the window's 4:3 view.
  void show(const RgbImage& picture);
  // Between the window and the desktop's full screen (Alt+Enter).
  void toggleFullScreen();
  void hide();
  // The driver position under a point given in window coordinates, as SDL's
  // mouse events give them.
  DriverPosition driverPositionAtWindowPoint(int windowX, int windowY) const;
  // The renderer lost its textures (a device or target reset); they are made
  // again at the next show.
  void dropTextures();

 private:
  // Makes `texture` width x height with this access, unless it already is.
  bool ensureTexture(SDL_Texture*& texture, int access, int width, int height);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  bool fullScreen_ = false;
};

}  // namespace quill
