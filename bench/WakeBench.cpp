// What a wake-up costs on this machine: a thread that does nothing but sleep
// in ppoll, as the SDL host's waits do, a given number of times a second.
// Its CPU time over the wall time is the least any program pays for that many
// wake-ups here; in a virtual machine it moves with the host's load, and the
// magazine's figures move with it. Prints one JSON line:
//
//   {"hz": N, "wakeups": W, "seconds": S, "cpu_pct": P, "us_per_wakeup": U}
//
// With --frame WxH it also puts a W×H rectangle into a window on $DISPLAY
// at every wake-up, as the window presents a small change (one XPutImage, one
// flush, the events read), sleeping on the X connection as the host does;
// the line then has "frame" and "frames". The X server's share of each frame
// is its own process's time, for the caller to read.
//
//   quill_wake_bench [--hz N] [--seconds S] [--frame WxH]
#include <poll.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#ifdef QUILL_WAKE_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

struct Options {
  long hz = 100;
  double seconds = 5.0;
  int frameWidth = 0;  // 0: no frames
  int frameHeight = 0;
};

// The window the frames go to: the magazine's own size at its start.
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;

// "WxH", each 1..the window's.
bool parseFrame(const std::string& text, Options& options) {
  int width = 0;
  int height = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) != 2) return false;
  if (width < 1 || height < 1 || width > kWindowWidth || height > kWindowHeight) return false;
  options.frameWidth = width;
  options.frameHeight = height;
  return true;
}

std::optional<double> positive(const char* text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !(value > 0)) return std::nullopt;
  return value;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc || (flag != "--hz" && flag != "--seconds" && flag != "--frame")) return std::nullopt;
    if (flag == "--frame") {
      if (!parseFrame(argv[++i], options)) return std::nullopt;
      continue;
    }
    const std::optional<double> value = positive(argv[++i]);
    if (!value) return std::nullopt;
    if (flag == "--hz") {
      if (*value > 100'000) return std::nullopt;
      options.hz = static_cast<long>(*value);
      if (options.hz < 1) return std::nullopt;
    } else {
      options.seconds = *value;
    }
  }
  return options;
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

#ifdef QUILL_WAKE_BENCH_X11
// A mapped window and an image of the frame's size, whose colour changes
// every frame so that the X server has new pixels each time.
class FrameSender {
 public:
  FrameSender(Display* display, int width, int height) : display_(display), width_(width), height_(height) {
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWindowWidth, kWindowHeight, 0, 0, 0);
    XSelectInput(display, window_, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window_);
    XSync(display, False);
    gc_ = XCreateGC(display, window_, 0, nullptr);
    pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    image_ = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                          ZPixmap, 0, reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 32, 0);
  }
  ~FrameSender() {
    if (image_) {
      image_->data = nullptr;  // the pixels are the vector's
      XDestroyImage(image_);
    }
    XFreeGC(display_, gc_);
    XDestroyWindow(display_, window_);
  }
  FrameSender(const FrameSender&) = delete;
  FrameSender& operator=(const FrameSender&) = delete;

  bool usable() const { return image_ != nullptr && image_->bits_per_pixel == 32; }

  void send(long frame) {
    const auto colour = static_cast<std::uint32_t>(frame) * 0x010203u;
    std::fill(pixels_.begin(), pixels_.end(), colour);
    const int y = static_cast<int>(frame % 25);  // moving, as the menu's arrow
    XPutImage(display_, window_, gc_, image_, 0, 0, 100, 100 + y, static_cast<unsigned>(width_),
              static_cast<unsigned>(height_));
    XFlush(display_);
  }

  void readEvents() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

 private:
  Display* display_;
  int width_;
  int height_;
  Window window_ = 0;
  GC gc_ = nullptr;
  std::vector<std::uint32_t> pixels_;
  XImage* image_ = nullptr;
};
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: quill_wake_bench [--hz N (1-100000)] [--seconds S] [--frame WxH (up to %dx%d)]\n",
                 kWindowWidth, kWindowHeight);
    return 2;
  }
#ifdef __linux__
  // As the SDL host's thread: its sleeps end when asked.
  prctl(PR_SET_TIMERSLACK, 1UL);
#endif
  const long wakeups = static_cast<long>(options->seconds * static_cast<double>(options->hz));
  const long intervalNs = 1'000'000'000L / options->hz;
  const timespec interval{intervalNs / 1'000'000'000L, intervalNs % 1'000'000'000L};
  const bool withFrames = options->frameWidth > 0;
#ifdef QUILL_WAKE_BENCH_X11
  Display* display = withFrames ? XOpenDisplay(nullptr) : nullptr;
  if (withFrames && display == nullptr) {
    std::fprintf(stderr, "quill_wake_bench: cannot open the display (DISPLAY=%s)\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  std::optional<FrameSender> sender;
  if (withFrames) {
    sender.emplace(display, options->frameWidth, options->frameHeight);
    if (!sender->usable()) {
      std::fprintf(stderr, "quill_wake_bench: the display has no 32-bit pixels\n");
      return 1;
    }
  }
  pollfd connection{display ? ConnectionNumber(display) : -1, POLLIN, 0};
#else
  if (withFrames) {
    std::fprintf(stderr, "quill_wake_bench: built without X11, no --frame\n");
    return 1;
  }
  pollfd connection{-1, POLLIN, 0};
#endif
  const double cpuBefore = threadCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  for (long i = 0; i < wakeups; ++i) {
    ppoll(withFrames ? &connection : nullptr, withFrames ? 1 : 0, &interval, nullptr);
#ifdef QUILL_WAKE_BENCH_X11
    if (sender) {
      sender->readEvents();
      sender->send(i);
    }
#endif
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const double cpu = threadCpuSeconds() - cpuBefore;
  std::printf("{\"hz\": %ld, \"wakeups\": %ld, \"seconds\": %.3f, \"cpu_pct\": %.4f, \"us_per_wakeup\": %.2f",
              options->hz, wakeups, wall, 100.0 * cpu / wall,
              wakeups > 0 ? 1e6 * cpu / static_cast<double>(wakeups) : 0.0);
  if (withFrames) {
    std::printf(", \"frame\": \"%dx%d\", \"frames\": %ld", options->frameWidth, options->frameHeight, wakeups);
  }
  std::printf("}\n");
#ifdef QUILL_WAKE_BENCH_X11
  sender.reset();
  if (display) XCloseDisplay(display);
#endif
  return 0;
}
