#include "host/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quill {
namespace {

// A PC monitor's picture is 4:3 whatever the mode's pixel count.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kDriverWidth = 640;
constexpr int kDriverHeight = 200;
constexpr int kMinimumWindowWidth = 320;
constexpr int kMinimumWindowHeight = 240;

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

// The renderer for the window: the graphics card's when there is one, else
// SDL's software renderer writing straight into the window's shared memory.
// SDL_RENDER_DRIVER in the environment still chooses.
SDL_Renderer* createRenderer(SDL_Window* window) {
  if (!hasGpu()) {
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer;
}

[[noreturn]] void throwSdlError(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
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
  if (view.width <= 0 || view.height <= 0) return {};
  const int x = static_cast<int>(std::floor((outputX - view.x) * kDriverWidth / view.width));
  const int y = static_cast<int>(std::floor((outputY - view.y) * kDriverHeight / view.height));
  return {std::clamp(x, 0, kDriverWidth - 1), std::clamp(y, 0, kDriverHeight - 1)};
}

int prescaleFactor(int pictureSize, int viewSize) {
  if (pictureSize <= 0) return 1;
  return std::max(1, (viewSize + pictureSize - 1) / pictureSize);
}

SdlWindow::SdlWindow(const std::string& title, int width, int height) {
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_RESIZABLE);
  if (!window_) throwSdlError("cannot open the window");
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
  // No vsync: a present must never hold up the program's timing. Nothing is
  // drawn yet: the first frame the window shows is the PC's screen.
  renderer_ = createRenderer(window_);
  if (!renderer_) {
    SDL_DestroyWindow(window_);
    throwSdlError("cannot draw in the window");
  }
}

SdlWindow::~SdlWindow() {
  dropTextures();
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::dropTextures() {
  for (SDL_Texture** texture : {&picture_, &prescaled_}) {
    if (*texture) SDL_DestroyTexture(*texture);
    *texture = nullptr;
  }
}

bool SdlWindow::ensureTexture(SDL_Texture*& texture, int access, int width, int height) {
  if (texture) {
    int currentWidth = 0;
    int currentHeight = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &currentWidth, &currentHeight);
    if (currentWidth == width && currentHeight == height) return true;
    SDL_DestroyTexture(texture);
  }
  texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, access, width, height);
  return texture != nullptr;
}

void SdlWindow::show(const RgbImage& picture) {
  if (!ensureTexture(picture_, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height)) return;
  SDL_UpdateTexture(picture_, nullptr, picture.pixels.data(),
                    picture.width * static_cast<int>(sizeof(std::uint32_t)));

  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const ViewRect view = letterboxedView(outputWidth, outputHeight);
  const SDL_Rect destination{view.x, view.y, view.width, view.height};

  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  const int maxWidth = info.max_texture_width > 0 ? info.max_texture_width : 4096;
  const int maxHeight = info.max_texture_height > 0 ? info.max_texture_height : 4096;
  const int factorX = std::min(prescaleFactor(picture.width, view.width), maxWidth / picture.width);
  const int factorY = std::min(prescaleFactor(picture.height, view.height), maxHeight / picture.height);

  SDL_Texture* shown = picture_;
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  if ((info.flags & SDL_RENDERER_TARGETTEXTURE) &&
      ensureTexture(prescaled_, SDL_TEXTUREACCESS_TARGET, picture.width * factorX,
                    picture.height * factorY)) {
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    shown = prescaled_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, shown, nullptr, &destination);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::hide() { SDL_HideWindow(window_); }

DriverPosition SdlWindow::driverPositionAtWindowPoint(int windowX, int windowY) const {
  int windowWidth = 0;
  int windowHeight = 0;
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  if (windowWidth <= 0 || windowHeight <= 0) return {};
  // The drawable may have more pixels than the window has points (high DPI).
  const double outputX = static_cast<double>(windowX) * outputWidth / windowWidth;
  const double outputY = static_cast<double>(windowY) * outputHeight / windowHeight;
  return driverPositionAt(outputX, outputY, letterboxedView(outputWidth, outputHeight));
}

}  // namespace quill
