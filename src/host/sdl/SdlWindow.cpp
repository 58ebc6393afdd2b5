#include "host/sdl/SdlWindow.h"

// Before X11's headers, whose macros clash.
#include "host/present/ScreenChanges.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef QUILL_HOST_X11
#include <X11/Xlib.h>
#include <poll.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace quill {
namespace {

// A PC monitor's picture is 4:3 whatever the mode's pixel count.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kMinimumWindowWidth = 320;
constexpr int kMinimumWindowHeight = 240;
// The view kPixelsARectCosts was measured in.
constexpr long long kCostedViewWidth = 960;
constexpr long long kCostedViewHeight = 720;
// Device nodes through which a graphics card is reached on Linux.
constexpr const char* kGpuDevices[] = {"/dev/dri", "/dev/nvidiactl"};

// Whether the machine has a graphics card to draw with. Without one, OpenGL
// is drawn by the processor (Mesa's llvmpipe), which takes some 100 ms to set
// up and more processor time a frame than SDL's own software renderer.
bool hasGpu() {
  std::error_code error;
  for (const char* device : kGpuDevices) {
    if (std::filesystem::exists(device, error)) return true;
  }
  return false;
}

// The renderer for a window on a graphics card, or null when the window is
// better drawn by the processor into its own pixels: no card, and no
// renderer asked for by SDL_RENDER_DRIVER in the environment.
SDL_Renderer* createRendererOnGpu(SDL_Window* window) {
  if (!hasGpu() && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return nullptr;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer;
}

// Makes `texture` width x height with this access, unless it already is.
bool ensureTexture(SDL_Renderer* renderer, SDL_Texture*& texture, int access, int width, int height) {
  if (texture) {
    int currentWidth = 0;
    int currentHeight = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &currentWidth, &currentHeight);
    if (currentWidth == width && currentHeight == height) return true;
    SDL_DestroyTexture(texture);
  }
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, access, width, height);
  return texture != nullptr;
}

// Where the channels of a 32-bit surface lie, or nullopt when it has another
// layout.
std::optional<ChannelShifts> channelShifts(const SDL_Surface& surface) {
  const SDL_PixelFormat& format = *surface.format;
  if (format.BytesPerPixel != 4) return std::nullopt;
  for (std::uint32_t mask : {format.Rmask, format.Gmask, format.Bmask}) {
    if (mask != 0xFFu << (std::countr_zero(mask) & 31)) return std::nullopt;
  }
  return ChannelShifts{format.Rshift, format.Gshift, format.Bshift};
}

[[noreturn]] void throwSdlError(const std::string& what) { throw std::runtime_error(what + ": " + SDL_GetError()); }

// Whether a window manager looks after the window (one that follows the
// desktop conventions says so on the root window). Assumed elsewhere than X11.
bool windowManagerRuns(SDL_Window* window) {
#ifdef QUILL_HOST_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                        &format, &count, &after, &value);
  if (value) XFree(value);
  return status == Success && count > 0;
#else
  (void)window;
  return true;
#endif
}

}  // namespace

ViewRect letterboxedView(int outputWidth, int outputHeight) {
  ViewRect view;
  if (outputWidth * kAspectHeight > outputHeight * kAspectWidth) {
    view.height = outputHeight;
    view.width = outputHeight * kAspectWidth / kAspectHeight;
  } else {
    view.width = outputWidth;
    view.height = outputWidth * kAspectHeight / kAspectWidth;
  }
  view.x = (outputWidth - view.width) / 2;
  view.y = (outputHeight - view.height) / 2;
  return view;
}

DriverPosition driverPositionAt(double outputX, double outputY, ViewRect view) {
  return driverPositionIn(outputX - view.x, outputY - view.y, view.width, view.height);
}

WindowEvents::WindowEvents(SDL_Window* window) {
#ifdef QUILL_HOST_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    display_ = info.info.x11.display;
    fd_ = ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
}

bool WindowEvents::arrived() const {
#ifdef QUILL_HOST_X11
  if (fd_ < 0) return true;
  if (XEventsQueued(static_cast<Display*>(display_), QueuedAlready) > 0) return true;
  pollfd connection{fd_, POLLIN, 0};
  return poll(&connection, 1, 0) > 0;
#else
  return true;
#endif
}

bool WindowEvents::wait(std::uint64_t timeoutUs) {
#ifdef QUILL_HOST_X11
  if (fd_ < 0) return true;
  // Requests still buffered would be sent only at the next pump. A flush
  // reads the connection too, and may read events into Xlib's queue; it is
  // left out when no request has been made since the last.
  auto* display = static_cast<Display*>(display_);
  if (NextRequest(display) != flushedBefore_) {
    XFlush(display);
    flushedBefore_ = NextRequest(display);
  }
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  pollfd connection{fd_, POLLIN, 0};
  const timespec timeout{static_cast<time_t>(timeoutUs / 1'000'000), static_cast<long>(timeoutUs % 1'000'000 * 1000)};
  return ppoll(&connection, 1, &timeout, nullptr) > 0;
#else
  (void)timeoutUs;
  return true;
#endif
}

void dropSharpTextures(SharpTextures& textures) {
  for (SDL_Texture** texture : {&textures.picture, &textures.prescaled}) {
    if (*texture) SDL_DestroyTexture(*texture);
    *texture = nullptr;
  }
}

void renderSharp(SDL_Renderer* renderer, SharpTextures& textures, const RgbImage& picture) {
  if (!ensureTexture(renderer, textures.picture, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height)) return;
  SDL_UpdateTexture(textures.picture, nullptr, picture.pixels.data(),
                    picture.width * static_cast<int>(sizeof(std::uint32_t)));

  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
  const ViewRect view = letterboxedView(outputWidth, outputHeight);
  const SDL_Rect destination{view.x, view.y, view.width, view.height};

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  const int maxWidth = info.max_texture_width > 0 ? info.max_texture_width : 4096;
  const int maxHeight = info.max_texture_height > 0 ? info.max_texture_height : 4096;
  const int factorX = std::min(wholeFactor(picture.width, view.width), maxWidth / picture.width);
  const int factorY = std::min(wholeFactor(picture.height, view.height), maxHeight / picture.height);

  SDL_Texture* shown = textures.picture;
  SDL_SetTextureScaleMode(textures.picture, SDL_ScaleModeNearest);
  if ((info.flags & SDL_RENDERER_TARGETTEXTURE) && ensureTexture(renderer, textures.prescaled, SDL_TEXTUREACCESS_TARGET,
                                                                 picture.width * factorX, picture.height * factorY)) {
    SDL_SetRenderTarget(renderer, textures.prescaled);
    SDL_RenderCopy(renderer, textures.picture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetTextureScaleMode(textures.prescaled, SDL_ScaleModeLinear);
    shown = textures.prescaled;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, shown, nullptr, &destination);
  SDL_RenderPresent(renderer);
}

SdlWindow::SdlWindow(const std::string& title, int width, int height) {
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE);
  if (!window_) throwSdlError("cannot open the window");
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
  // No vsync: a present must never hold up the program's timing. Nothing is
  // drawn yet: the first frame the window shows is the PC's screen.
  renderer_ = createRendererOnGpu(window_);
  if (renderer_) return;
  canvas_ = X11Canvas::open(window_);
  if (canvas_) return;
  // The window's pixels in SDL's own surface, not a texture that SDL would
  // draw through OpenGL on the processor.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface && channelShifts(*surface)) return;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    SDL_DestroyWindow(window_);
    throwSdlError("cannot draw in the window");
  }
}

SdlWindow::~SdlWindow() {
  canvas_.reset();  // its connection's puts go before the window
  dropTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::dropTextures() { dropSharpTextures(textures_); }

void SdlWindow::show(const RgbImage& picture, const std::vector<PixelRect>& changed) {
  if (picture.width <= 0 || picture.height <= 0) return;
  if (renderer_ || !showOnSurface(picture, changed)) {
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) renderSharp(renderer_, textures_, picture);
  }
}

std::optional<CanvasPixels> SdlWindow::surfacePixels() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return std::nullopt;
  const std::optional<ChannelShifts> shifts = channelShifts(*surface);
  if (!shifts) return std::nullopt;
  const bool fresh = surface != drawnSurface_ || surface->w != drawnSurfaceWidth_ || surface->h != drawnSurfaceHeight_;
  drawnSurface_ = surface;
  drawnSurfaceWidth_ = surface->w;
  drawnSurfaceHeight_ = surface->h;
  return CanvasPixels{
      static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, surface->w, surface->h, *shifts, fresh};
}

std::optional<CanvasPixels> SdlWindow::canvasPixels() {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  // A window has a pixel at least: with none the view is empty and nothing drawn.
  return canvas_->pixels(std::max(width, 1), std::max(height, 1));
}

bool SdlWindow::showOnSurface(const RgbImage& picture, const std::vector<PixelRect>& changed) {
  const std::optional<CanvasPixels> target = canvas_ ? canvasPixels() : surfacePixels();
  if (!target) return false;
  const ViewRect view = letterboxedView(target->width, target->height);
  if (view.width <= 0 || view.height <= 0) return true;

  const bool whole = target->fresh || !scaler_.preparedFor(picture.width, picture.height, view.width, view.height) ||
                     (changed.size() == 1 && changed.front() == PixelRect{0, 0, picture.width, picture.height});
  scaler_.prepare(picture.width, picture.height, view.width, view.height);
  std::vector<PixelRect> areas;
  if (whole) {
    areas.push_back({0, 0, view.width, view.height});
  } else {
    for (const PixelRect& part : changed) {
      const PixelRect area = scaler_.viewRectShowing(part);
      if (!area.empty()) areas.push_back(area);
    }
  }
  if (areas.empty()) return true;

  const int pitch = target->pitch;
  if (whole) {
    const std::uint32_t black = target->shifts.opaque;
    for (int y = 0; y < target->height; ++y)
      std::fill_n(target->pixels + std::ptrdiff_t{y} * pitch, target->width, black);
  }
  std::uint32_t* viewPixels = target->pixels + static_cast<std::ptrdiff_t>(view.y) * pitch + view.x;
  for (const PixelRect& area : areas) scaler_.scale(picture, area, viewPixels, pitch, target->shifts);

  std::vector<PixelRect> rects;
  if (whole) {
    rects.push_back({0, 0, target->width, target->height});
  } else {
    for (const PixelRect& area : areas) rects.push_back({view.x + area.x, view.y + area.y, area.width, area.height});
  }
  send(rects);
  return true;
}

void SdlWindow::send(const std::vector<PixelRect>& rects) {
  if (canvas_) {
    canvas_->put(rects);
    return;
  }
  std::vector<SDL_Rect> sdlRects;
  for (const PixelRect& r : rects) sdlRects.push_back({r.x, r.y, r.width, r.height});
  SDL_UpdateWindowSurfaceRects(window_, sdlRects.data(), static_cast<int>(sdlRects.size()));
}

long long SdlWindow::pixelsARectCosts() const {
  int width = 0;
  int height = 0;
  outputSize(width, height);
  const ViewRect view = letterboxedView(width, height);
  const long long viewPixels = static_cast<long long>(view.width) * view.height;
  if (viewPixels <= 0) return kPixelsARectCosts;
  return std::max(1LL, kPixelsARectCosts * kCostedViewWidth * kCostedViewHeight / viewPixels);
}

void SdlWindow::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  if (windowManagerRuns(window_)) {
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  } else {
    coverDisplay(fullScreen_);
  }
}

void SdlWindow::coverDisplay(bool cover) {
  // Without a window manager nobody acts on SDL's request for full screen:
  // SDL would draw at the display's size into a window that kept its own,
  // and the picture would be cropped. The window itself is moved and sized
  // to cover the display, and put back where it was.
  if (cover) {
    SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
    SDL_GetWindowSize(window_, &windowedPlace_.width, &windowedPlace_.height);
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) != 0) return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, display.x, display.y);
    SDL_SetWindowSize(window_, display.w, display.h);
  } else if (windowedPlace_.width > 0) {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowedPlace_.width, windowedPlace_.height);
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
  }
}

void SdlWindow::hide() { SDL_HideWindow(window_); }

void SdlWindow::setTitle(const std::string& title) {
#ifdef QUILL_HOST_X11
  // In the C locale, which the program keeps, SDL cannot convert a title
  // beyond ASCII (an em dash, a pictures folder's localised name): it leaves
  // _NET_WM_NAME (the name window managers show) as it was and leaks its
  // conversion. SDL is given the title with each byte beyond ASCII as '?',
  // for the old WM_NAME, and _NET_WM_NAME is set here as the UTF-8 it is.
  std::string ascii = title;
  for (char& c : ascii) {
    if (static_cast<unsigned char>(c) > 0x7F) c = '?';
  }
  SDL_SetWindowTitle(window_, ascii.c_str());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XFlush(display);
  }
#else
  SDL_SetWindowTitle(window_, title.c_str());
#endif
}

DriverPosition SdlWindow::driverPositionAtWindowPoint(int windowX, int windowY) const {
  int windowWidth = 0;
  int windowHeight = 0;
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  outputSize(outputWidth, outputHeight);
  if (windowWidth <= 0 || windowHeight <= 0) return {};
  // The drawable may have more pixels than the window has points (high DPI).
  const double outputX = static_cast<double>(windowX) * outputWidth / windowWidth;
  const double outputY = static_cast<double>(windowY) * outputHeight / windowHeight;
  return driverPositionAt(outputX, outputY, letterboxedView(outputWidth, outputHeight));
}

void SdlWindow::outputSize(int& width, int& height) const {
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else {
    SDL_GetWindowSizeInPixels(window_, &width, &height);
  }
}

}  // namespace quill
