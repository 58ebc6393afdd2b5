// What the real-window tests need around a program under test: a private X
// server (Xvfb on a display it picks itself), child processes started with
// that display, and a look at the server's windows (find one by title, read
// its pixels, ask it to close as a window manager would).
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quill::test {

// A child process, killed when this goes out of scope.
class ChildProcess {
 public:
  // Starts argv[0] (a path) with extra environment variables NAME=value.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Still running (reaps it when it has ended).
  bool running();
  // The exit status once it has exited normally; nullopt while it runs or
  // when a signal ended it.
  std::optional<int> exitStatus();
  // Waits up to `timeout` for the end; true when it has ended.
  bool waitForEnd(std::chrono::milliseconds timeout);
  // Asks it to end (SIGTERM), and kills it when it has not ended in time.
  void stop(std::chrono::milliseconds timeout);
  bool endedBySignal() const { return ended_ && signalled_; }
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  bool ended_ = false;
  bool signalled_ = false;
  int status_ = 0;
};

// An Xvfb server of its own, on the first free display.
class XvfbServer {
 public:
  XvfbServer(const std::string& xvfbPath, int width, int height);
  // Stops the server, which then removes its display's lock file.
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  const std::string& display() const { return display_; }  // ":N"

 private:
  std::string display_;
  std::optional<ChildProcess> process_;
};

// The pixels of a window, 0x00RRGGBB, row-major.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A client connection to the test's X server.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // A top-level window with this title that is shown, if there is one.
  std::optional<Window> findShownWindow(const std::string& title);
  bool isShown(Window window);
  // The window's name as window managers show it (_NET_WM_NAME, UTF-8).
  std::optional<std::string> title(Window window);
  // The window's pixels, or nullopt when the server refuses them: a window
  // that is being mapped, resized or unmapped gives BadMatch for a moment.
  // The error is swallowed (the connection's error handler ignores errors),
  // so that the caller can look again.
  std::optional<WindowPicture> tryCapture(Window window);
  // Sends WM_DELETE_WINDOW, as a window manager does when its close button
  // is clicked.
  void requestClose(Window window);
  // From now on, the key presses the window gets, as every client watching
  // it gets them: a held key's repeats by the server included.
  void watchKeyPresses(Window window);
  // The presses of this key seen since watchKeyPresses.
  int keyPressesSeen(KeySym key);

 private:
  Display* display_ = nullptr;
  // Xlib's error handler belongs to the process: the one before this client's is put back
  // when it goes, so that later code in the same process sees its own handler.
  XErrorHandler previousHandler_ = nullptr;
  std::map<KeySym, int> keyPresses_;
};

}  // namespace quill::test
