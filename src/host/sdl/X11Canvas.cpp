#include "host/sdl/X11Canvas.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef QUILL_HOST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quill {

#ifdef QUILL_HOST_X11
namespace {

// Xlib hands every error of the process to one handler, a plain function:
// while the canvas checks that the server can attach its shared memory (a
// server in another IPC namespace, a container's, cannot), errors go to this
// one, which notes them in the one static it can reach. Only the program's
// thread makes X requests, and only between XShmAttach and the XSync after.
struct AttachErrorTrap {
  static int handle(Display*, XErrorEvent*) {
    failed = true;
    return 0;
  }
  static inline bool failed = false;
};

// Where the server reads the shared memory from: on this machine only.
bool serverIsLocal(Display* display) {
  const char* name = DisplayString(display);
  return name[0] == ':' || std::strncmp(name, "unix:", 5) == 0;
}

// Where the channels of the visual's 32-bit pixels lie, or nullopt when it
// has another layout.
std::optional<ChannelShifts> shiftsOf(const Visual& visual) {
  ChannelShifts shifts;
  int* places[] = {&shifts.red, &shifts.green, &shifts.blue};
  const unsigned long masks[] = {visual.red_mask, visual.green_mask, visual.blue_mask};
  for (int i = 0; i < 3; ++i) {
    const int shift = std::countr_zero(masks[i]) & 31;
    if (masks[i] != 0xFFul << shift) return std::nullopt;
    *places[i] = shift;
  }
  return shifts;
}

}  // namespace

struct X11Canvas::Connection {
  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  unsigned depth = 0;
  GC gc = nullptr;
  ChannelShifts shifts;
  bool shared = false;
  int completionType = -1;  // the server's event for a shared put read
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  bool putPending = false;  // a shared put the server may still be reading

  ~Connection() {
    dropImage();
    if (gc) XFreeGC(display, gc);
    XCloseDisplay(display);
  }

  // Reads this connection's events until the last shared put was read.
  void waitForPut() {
    while (putPending) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == completionType) putPending = false;
    }
  }

  bool makeImage(int width, int height) {
    dropImage();
    if (shared) {
      image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
      if (image && image->bits_per_pixel == 32 && attachSegment()) return true;
      // Not to be had now: the pixels go in the requests from here on.
      dropImage();
      shared = false;
    }
    image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 32, 0);
    if (!image || image->bits_per_pixel != 32) return false;
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    // The pixels are the processor's 32-bit words.
    image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    return image->data != nullptr;
  }

  // The image's memory shared with the server, or false (and none) when the
  // server cannot attach it.
  bool attachSegment() {
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) return false;
    void* address = shmat(segment.shmid, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(address) == -1) {  // shmat's failure
      shmctl(segment.shmid, IPC_RMID, nullptr);
      segment = {};
      return false;
    }
    segment.shmaddr = static_cast<char*>(address);
    segment.readOnly = False;
    AttachErrorTrap::failed = false;
    const XErrorHandler previous = XSetErrorHandler(AttachErrorTrap::handle);
    bool attached = XShmAttach(display, &segment) != 0;
    XSync(display, False);
    attached = attached && !AttachErrorTrap::failed;
    XSetErrorHandler(previous);
    // Freed once both sides have let it go.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(segment.shmaddr);
      segment = {};
      return false;
    }
    image->data = segment.shmaddr;
    return true;
  }

  void dropImage() {
    if (!image) return;
    if (segment.shmaddr) {
      waitForPut();
      XShmDetach(display, &segment);
      XSync(display, False);
      shmdt(segment.shmaddr);
      segment = {};
      image->data = nullptr;
    }
    XDestroyImage(image);  // frees malloc'd pixels with it
    image = nullptr;
  }
};

std::unique_ptr<X11Canvas> X11Canvas::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (!display) return nullptr;
  auto connection = std::make_unique<Connection>();
  connection->display = display;
  connection->window = info.info.x11.window;
  XWindowAttributes attributes;
  // Pixels of red, green and blue bits (Xvfb's default visual is DirectColor, as SDL's own pixels take it).
  if (!XGetWindowAttributes(display, connection->window, &attributes) ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    return nullptr;
  }
  const std::optional<ChannelShifts> shifts = shiftsOf(*attributes.visual);
  if (!shifts) return nullptr;
  connection->visual = attributes.visual;
  connection->depth = static_cast<unsigned>(attributes.depth);
  connection->shifts = *shifts;
  connection->gc = XCreateGC(display, connection->window, 0, nullptr);
  connection->shared = serverIsLocal(display) && XShmQueryExtension(display);
  if (connection->shared) connection->completionType = XShmGetEventBase(display) + ShmCompletion;
  return std::unique_ptr<X11Canvas>(new X11Canvas(std::move(connection)));
}

std::optional<CanvasPixels> X11Canvas::pixels(int width, int height) {
  Connection& c = *connection_;
  if (width <= 0 || height <= 0) return std::nullopt;
  c.waitForPut();
  const bool fresh = !c.image || c.image->width != width || c.image->height != height;
  if (fresh && !c.makeImage(width, height)) return std::nullopt;
  return CanvasPixels{
      reinterpret_cast<std::uint32_t*>(c.image->data), c.image->bytes_per_line / 4, width, height, c.shifts, fresh};
}

void X11Canvas::put(const std::vector<PixelRect>& rects) {
  Connection& c = *connection_;
  if (!c.image || rects.empty()) return;
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const PixelRect& r = rects[i];
    const auto width = static_cast<unsigned>(r.width);
    const auto height = static_cast<unsigned>(r.height);
    if (c.shared) {
      // Only the last put's reading is reported: the server reads them in turn.
      const bool last = i + 1 == rects.size();
      XShmPutImage(c.display, c.window, c.gc, c.image, r.x, r.y, r.x, r.y, width, height, last ? True : False);
    } else {
      XPutImage(c.display, c.window, c.gc, c.image, r.x, r.y, r.x, r.y, width, height);
    }
  }
  c.putPending = c.shared;
  XFlush(c.display);
}

bool X11Canvas::shared() const { return connection_->shared; }

#else

struct X11Canvas::Connection {};

std::unique_ptr<X11Canvas> X11Canvas::open(SDL_Window*) { return nullptr; }
std::optional<CanvasPixels> X11Canvas::pixels(int, int) { return std::nullopt; }
void X11Canvas::put(const std::vector<PixelRect>&) {}
bool X11Canvas::shared() const { return false; }

#endif

X11Canvas::X11Canvas(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
X11Canvas::~X11Canvas() = default;

}  // namespace quill
