/*
 * Runs programs under test as child processes, starts an X server for them and inspects its
 * windows through Xlib. The child's state comes from polling waitpid, and every wait, stop and
 * status query goes through that one poll, which also reaps the child. The server is such a child,
 * and its display name is known once it has written a number into a pipe. The client connects to
 * that name, and its window queries return an empty result when a window is gone or not viewable,
 * so callers poll until they get an answer.
 */
#include "window/XSession.h"

#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quill::test {
namespace {

constexpr std::chrono::seconds kServerStartTimeout{15};

// Windows come and go while the tests look at them; a request about one that
// has just gone or is not viewable for a moment (BadWindow, BadMatch,
// BadDrawable) is no failure: the request's result says it failed, and the
// caller looks again. Xlib's default handler would end the process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Counts the zero bits below a channel's mask, so that a masked pixel can be shifted down to the
// channel's value: 0x00FF00 gives 8. A zero mask gives 0 instead of looping for ever.
int maskShift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

// --- ChildProcess ---

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  std::vector<std::string> environmentStrings;
  for (char** variable = environ; *variable != nullptr; ++variable) environmentStrings.emplace_back(*variable);
  for (const std::string& setting : environment) {
    // The '=' stays in the name, so DISPLAY=:5 replaces an inherited DISPLAY=:0 but leaves a
    // variable whose name merely begins with DISPLAY.
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(environmentStrings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
    environmentStrings.push_back(setting);
  }
  // These arrays point into argv and environmentStrings, so neither may change before execve. They
  // are built before the fork because the child of a threaded process may safely do very little
  // before execve, allocation not included. Both end in the null pointer execve requires.
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> variables;
  for (const std::string& variable : environmentStrings) variables.push_back(const_cast<char*>(variable.c_str()));
  variables.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    execve(arguments[0], arguments.data(), variables.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent; the parent sees exit status 127.
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && running()) {
    kill(pid_, SIGKILL);
    waitForEnd(std::chrono::seconds(5));
  }
}

bool ChildProcess::running() {
  // Once reaped, the pid may belong to another process, so waitpid must not be asked about it
  // again.
  if (ended_) return false;
  int status = 0;
  const pid_t result = waitpid(pid_, &status, WNOHANG);
  if (result == pid_) {
    ended_ = true;
    signalled_ = WIFSIGNALED(status);
    // Holds the exit code or, after a signal, the signal's number; signalled_ tells which.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
  }
  return !ended_;
}

std::optional<int> ChildProcess::exitStatus() {
  // running() must come first: it is what brings signalled_ and status_ up to date.
  if (running() || signalled_) return std::nullopt;
  return status_;
}

bool ChildProcess::waitForEnd(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The state is checked before the clock, so even a zero timeout notices a child that has already
  // ended.
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void ChildProcess::stop(std::chrono::milliseconds timeout) {
  if (!running()) return;
  kill(pid_, SIGTERM);
  if (!waitForEnd(timeout)) {
    kill(pid_, SIGKILL);
    waitForEnd(std::chrono::seconds(5));
  }
}

// --- XvfbServer ---

XvfbServer::XvfbServer(const std::string& xvfbPath, int width, int height) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  // -displayfd: the server takes the first free display and writes its number.
  process_.emplace(std::vector<std::string>{xvfbPath, "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                            std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                                            "tcp", "-noreset"},
                   std::vector<std::string>{});
  // The server inherited its own copy of the write end. With the parent's copy closed, a server
  // that dies early gives end of file at once instead of using up the whole timeout.
  close(ends[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kServerStartTimeout;
  // The number may arrive in pieces, so it is complete only at its newline: "57\n" becomes ":57".
  // Each poll gets just the time left of the one deadline.
  while (number.empty() || number.back() != '\n') {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd waiting{ends[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
    char c = 0;
    if (read(ends[0], &c, 1) != 1) break;
    number += c;
  }
  close(ends[0]);
  // Throwing here still ends the server, because the already built process_ member is destroyed
  // and kills it.
  if (number.empty() || number.back() != '\n') throw std::runtime_error("Xvfb did not start");
  number.pop_back();
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  // Left to itself, ChildProcess's destructor would use SIGKILL, which gives the server no chance
  // to clean up.
  if (process_) process_->stop(std::chrono::seconds(5));
}

// --- XClient ---

XClient::XClient(const std::string& display) {
  previousHandler_ = XSetErrorHandler(ignoreXError);
  display_ = XOpenDisplay(display.c_str());
  if (!display_) {
    XSetErrorHandler(previousHandler_);
    throw std::runtime_error("cannot connect to X display " + display);
  }
}

XClient::~XClient() {
  // Closing syncs with the server and can bring in late errors, so the ignoring handler must still
  // be in place.
  XCloseDisplay(display_);
  XSetErrorHandler(previousHandler_);
}

// Looks at the root's direct children and compares their WM_NAME, whereas title() reads
// _NET_WM_NAME. A window that vanishes during the loop fails its query and is passed over.
std::optional<Window> XClient::findShownWindow(const std::string& title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display_, children[i], &name) && name) {
      if (title == name && isShown(children[i])) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

bool XClient::isShown(Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return false;
  return attributes.map_state == IsViewable;
}

std::optional<std::string> XClient::title(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* value = nullptr;
  const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  // The length counts 32-bit units, so up to 16384 bytes are read. A missing property still
  // returns Success, but with type None, which the type check below turns into nullopt.
  if (XGetWindowProperty(display_, window, name, 0, 4096, False, utf8, &type, &format, &count, &left, &value) !=
      Success) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (value && type == utf8 && format == 8) text.emplace(reinterpret_cast<const char*>(value), count);
  if (value) XFree(value);
  return text;
}

std::optional<WindowPicture> XClient::tryCapture(Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  WindowPicture picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  const int redShift = maskShift(image->red_mask);
  const int greenShift = maskShift(image->green_mask);
  const int blueShift = maskShift(image->blue_mask);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      const auto red = static_cast<std::uint32_t>((value & image->red_mask) >> redShift);
      const auto green = static_cast<std::uint32_t>((value & image->green_mask) >> greenShift);
      const auto blue = static_cast<std::uint32_t>((value & image->blue_mask) >> blueShift);
      // With a red mask of 0xFF0000 the shift is 16, so a pixel of 0x123456 yields red 0x12.
      // Repacking makes the result independent of the server's channel order.
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = red << 16 | green << 8 | blue;
    }
  }
  XDestroyImage(image);
  return picture;
}

void XClient::requestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  // Xlib buffers requests, and nothing here waits for a reply that would send them.
  XFlush(display_);
}

void XClient::watchKeyPresses(Window window) {
  // Event masks are kept per client, so the program under test still receives its own key presses.
  XSelectInput(display_, window, KeyPressMask);
  XFlush(display_);
}

int XClient::keyPressesSeen(KeySym key) {
  // XPending does not block, so this drains what has arrived and returns. Presses of other keys
  // are counted too and remain available to later calls; totals are never reset.
  while (XPending(display_) > 0) {
    XEvent event{};
    XNextEvent(display_, &event);
    // Index 0 is the keysym without modifiers, so Shift+A counts as XK_a.
    if (event.type == KeyPress) ++keyPresses_[XLookupKeysym(&event.xkey, 0)];
  }
  return keyPresses_[key];
}

}  // namespace quill::test
