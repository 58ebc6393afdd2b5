// The SDL host under X11 and the error SDL's wake-up event can bring: an
// event sent to a window that is destroyed meanwhile is answered BadWindow,
// which Xlib's default handler makes an exit(1) of the whole program. The
// host drops that error, also once SDL has closed and put back the handler
// it found; every other error still ends the program.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/sdl/SdlHost.h"
#include "window/XSession.h"

namespace quill::test {
namespace {

constexpr const char* kXvfbPath = QUILL_XVFB;

// Opens and closes the SDL host on the server, then on a connection of its own
// destroys a window and sends it an event (or, with mapIt, maps it), as SDL's
// wake-up does; the server's answer is read at the sync.
void afterAHostTouchAGoneWindow(const std::string& display, bool mapIt) {
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  { SdlHost host(std::filesystem::temp_directory_path()); }
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) std::exit(3);
  const Window window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(connection, window);
  if (mapIt) {
    XMapWindow(connection, window);
  } else {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 32;
    XSendEvent(connection, window, False, NoEventMask, &event);
  }
  XSync(connection, False);
  XCloseDisplay(connection);
  std::exit(0);
}

TEST(SdlHostXErrors, AnEventForAGoneWindowIsDroppedAndOtherErrorsStillEndTheProgram) {
  const XvfbServer server(kXvfbPath, 640, 480);
  EXPECT_EXIT(afterAHostTouchAGoneWindow(server.display(), false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(afterAHostTouchAGoneWindow(server.display(), true), ::testing::ExitedWithCode(1), "BadWindow");
}

}  // namespace
}  // namespace quill::test
