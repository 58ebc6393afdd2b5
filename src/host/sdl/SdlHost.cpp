#include "host/sdl/SdlHost.h"

#include <SDL.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif
#ifdef QUILL_HOST_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "host/cli/UserMessage.h"
#include "host/present/NoticeOverlay.h"
#include "host/present/ScreenChanges.h"
#include "host/sdl/Screenshot.h"
#include "host/sdl/SdlAudio.h"
#include "host/sdl/SdlKeyMap.h"
#include "host/sdl/SdlWindow.h"

namespace quill {
namespace {

constexpr std::uint64_t kFrameIntervalUs = kVgaFrameIntervalUs;
// A wait that must end on time sleeps until this close to its deadline and
// spins the rest, which the system's sleeps cannot hit to the microsecond.
constexpr std::uint64_t kSpinUs = 80;
// The system ends a poll's sleep up to its length / this late (for a
// process of normal priority).
constexpr std::uint64_t kPollLatenessDivisor = 1000;
constexpr std::uint64_t kUsPerMs = 1000;
// A sleep with nothing to wake for still looks again after this long.
constexpr std::uint64_t kLongestSleepMs = 1000;
// SDL is pumped when the X connection has events, and at least this often for
// the events SDL makes itself (a signal's quit, say).
constexpr std::uint64_t kFullPumpIntervalUs = 250'000;
// The program's polls look at the X connection at most this often.
constexpr std::uint64_t kLookIntervalUs = 1000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
// While the window is off screen, how often SDL is pumped where the X
// connection cannot tell when events come: each pump costs more than the
// program's pass between.
constexpr std::uint64_t kOffScreenPumpUs = 50'000;

std::uint64_t microsecondsBetween(std::chrono::steady_clock::time_point from,
                                  std::chrono::steady_clock::time_point to) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
}

// SDL wakes its own wait for events by sending an event to the window over a
// second connection to the X server. Sent just before the window is
// destroyed, the server may take it after the destroy and answer BadWindow.
// The answer is read when SDL closes that connection, after SDL has put back
// the error handler it found when its video started, and Xlib's default
// handler turns it into exit(1). So before SDL starts, the host puts in a
// handler that drops exactly that error (an event for a window that is gone)
// and hands every other one on. Xlib's handler belongs to the whole process,
// a plain function: hence the one static, the handler it hands on to.
#ifdef QUILL_HOST_X11
struct XErrorFilter {
  static int handle(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return handedOn(display, error);
  }
  static void install() {
    const XErrorHandler previous = XSetErrorHandler(handle);
    if (previous != handle) handedOn = previous;
  }
  static inline XErrorHandler handedOn = nullptr;
};
#endif

std::runtime_error noDisplay(const std::string& why) {
  return std::runtime_error("no display to open the window on (" + why +
                            "); the magazine needs a desktop: an X server named by DISPLAY, or Wayland");
}

// SDL falls back on drivers that show nothing when no display answers; they
// are used only when SDL_VIDEODRIVER asks for them.
bool hasScreen(const char* driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return true;
  const std::string name = driver ? driver : "";
  return name != "offscreen" && name != "dummy";
}

// SDL tries its Wayland driver when X11 does not answer, and libwayland then
// prints its own complaint when there is no compositor's folder: without
// one (no XDG_RUNTIME_DIR, no socket in it) only X11 is asked for. Elsewhere
// (Windows) SDL has one driver of the system's own.
void leaveOutAbsentWayland() {
#ifdef QUILL_HOST_X11
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return;
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  std::error_code error;
  const bool compositor =
      runtime && *runtime &&
      std::filesystem::exists(std::filesystem::path(runtime) / (display && *display ? display : "wayland-0"), error);
  if (!compositor) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
}

bool isAltEnter(const SDL_KeyboardEvent& key) {
  return key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0;
}

// A hang-up (the terminal that started the magazine closed) ends it as SIGTERM does: SDL's
// handler for SIGTERM makes it a quit event, so the program breaks and its trace ends. A
// hang-up ignored (nohup) stays ignored. (Windows has no hang-up signal.)
#ifndef _WIN32
extern "C" void terminateOnHangUp(int) { std::raise(SIGTERM); }
#endif

void hangUpAsTermination() {
#ifndef _WIN32
  struct sigaction hangUp {};
  if (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_DFL) return;
  hangUp.sa_handler = terminateOnHangUp;
  sigemptyset(&hangUp.sa_mask);
  hangUp.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &hangUp, nullptr);
#endif
}

// With any modifiers: the PC never sees this key.
bool isScreenshotKey(const SDL_KeyboardEvent& key) { return key.keysym.scancode == SDL_SCANCODE_F12; }

}  // namespace

SdlHost::SdlHost(std::filesystem::path dataFolder, const SdlHostOptions& options)
    : files_(std::move(dataFolder)),
      title_(options.windowTitle),
      start_(std::chrono::steady_clock::now()),
      clock_(std::make_unique<ProgramClock<SDL_Event>>()),
      volumePercent_(options.volumePercent),
      answerTyping_(options.soundAnswer) {
#ifdef QUILL_HOST_X11
  XErrorFilter::install();
#endif
  leaveOutAbsentWayland();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw noDisplay(SDL_GetError());
  hangUpAsTermination();
  if (!hasScreen(SDL_GetCurrentVideoDriver())) {
    const std::string driver = SDL_GetCurrentVideoDriver();
    SDL_Quit();
    throw noDisplay("only SDL's " + driver + " video driver started, which shows nothing");
  }
  try {
    window_ = std::make_unique<SdlWindow>(options.windowTitle, options.windowWidth, options.windowHeight);
  } catch (...) {
    SDL_Quit();
    throw;
  }
  events_ = window_->events();
  if (options.fullScreen) window_->toggleFullScreen();
  // The PC's mouse driver draws its own pointer into the picture.
  SDL_ShowCursor(SDL_DISABLE);
  // Keys are keys here, not text: no input method in the way.
  SDL_StopTextInput();
#ifdef __linux__
  // Let this thread's short sleeps end when asked, not up to 50 us later, so
  // that the spin at the end of a wait stays short.
  prctl(PR_SET_TIMERSLACK, 1UL);
#endif
}

SdlHost::~SdlHost() {
  audio_.reset();
  window_.reset();
  SDL_Quit();
}

void SdlHost::attach(MachineInput& input, const VgaState& screen, AudioSource& audio) {
  clock_->restart();
  input_ = &input;
  screen_ = &screen;
  shown_ = std::make_unique<VgaState>();
  redrawNeeded_ = true;
  start_ = std::chrono::steady_clock::now();
  nextFrameUs_ = 0;
  nextFullPumpUs_ = 0;
  nextLookUs_ = 0;
  audio_ = std::make_unique<SdlAudioOutput>(audio, start_, volumePercent_);
}

void SdlHost::detach() {
  audio_.reset();  // once closed, the audio thread no longer pulls the machine
  input_ = nullptr;
  screen_ = nullptr;
}

std::uint64_t SdlHost::nowUs() { return clock_->nowUs(); }

std::uint64_t SdlHost::realUs() const { return microsecondsBetween(start_, std::chrono::steady_clock::now()); }

void SdlHost::showStartScreen() {
  const std::uint64_t deadlineUs = realUs() + kStartScreenTimeoutMs * kUsPerMs;
  for (std::uint64_t now = realUs(); now < deadlineUs; now = realUs()) {
    pumpEvents();
    // The program has not started: its clock keeps to the real one.
    advanceClockTo(realUs());
    if (windowExposed_ || windowClosed_) break;
    sleepUntil(deadlineUs, false);
  }
  redrawNeeded_ = true;
  presentFrame(nowUs());
  advanceClockTo(realUs());
}

// --- Waits and polls ---

// The program does not run while the host waits, so the screen cannot change
// then (but for the mouse pointer): a wait presents what the program left and
// then only what the blink and the pointer change.
void SdlHost::waitUntil(std::uint64_t deadlineUs) {
  emptyPolls_.programWaited();
  runClockTo(deadlineUs, false);
}

void SdlHost::waitForInput() {
  emptyPolls_.programWaited();
  if (typeAnswerKey()) return;
  if (windowClosed_ && !clock_->inputWaiting()) {
    // Nothing can come any more; the caller tests again after a frame.
    waitUntil(nowUs() + kFrameIntervalUs);
    return;
  }
  runClockTo(kNever, true);
}

void SdlHost::pumpInput() { pumpEvents(); }

void SdlHost::poll(bool foundInput) {
  if (emptyPolls_.yieldAfter(foundInput)) {
    yieldToFrameOrInput();
    return;
  }
  presentIfDue();
}

void SdlHost::yieldToFrameOrInput() {
  runClockTo(nextWakeUs(), true);
  presentIfDue();
}

// Each turn delivers what has come by the program's clock, shows a frame
// that is due, and moves the clock on to the next thing due (the deadline,
// input, a frame, a repeat) when the real clock has passed it, or sleeps.
void SdlHost::runClockTo(std::uint64_t deadlineUs, bool untilInput) {
  const std::uint64_t before = inputEventsDelivered_;
  for (;;) {
    pumpEvents();
    if (untilInput && inputEventsDelivered_ != before) return;
    const std::uint64_t now = nowUs();
    if (now >= deadlineUs) return;
    const FrameWanted frame = nextFrameWanted(now);
    const std::uint64_t frameUs = frame.dueUs;
    const std::uint64_t realNow = realUs();
    // A changed screen whose frame falls within the wait is shown at once:
    // it cannot change before the deadline, so the frame would show the same,
    // later and with a wake-up of its own.
    if (now >= frameUs || (frame.screenChanged && frameUs < deadlineUs)) {
      // A frame that would make the deadline late waits for the next wait,
      // unless it is a whole frame late already.
      const bool fits = deadlineUs <= realNow || realNow + presentCostUs_ + kSpinUs < deadlineUs;
      const bool frameLate = now >= frameUs && now - frameUs >= kFrameIntervalUs;
      if (fits || frameLate) {
        presentFrame(now);
        continue;
      }
    }
    std::uint64_t dueUs = nextOwnEventUs();
    if (frameUs > now) dueUs = std::min(dueUs, frameUs);
    const ProgramClock<SDL_Event>::Step step = clock_->next(deadlineUs, dueUs, realNow, frameSlotUs());
    if (!step.sleep) {
      advanceClockTo(step.untilUs);
      continue;
    }
    // Nothing is due before the real clock: the program's time reaches it.
    advanceClockTo(realNow);
    sleepUntil(step.untilUs, step.onTime);
  }
}

std::uint64_t SdlHost::frameSlotUs() const {
  if (!screen_ || windowClosed_ || offScreen_) return kNever;
  return nextFrameUs_;
}

std::uint64_t SdlHost::nextWakeUs() const { return std::min(nextFrameUs_, nextOwnEventUs()); }

std::uint64_t SdlHost::nextOwnEventUs() const {
  return std::min(typematic_.nextRepeatUs().value_or(kNever), titleBackUs_.value_or(kNever));
}

SdlHost::FrameWanted SdlHost::nextFrameWanted(std::uint64_t timeUs) const {
  if (!screen_ || windowClosed_ || offScreen_) return {kNever, false};
  if (redrawNeeded_ || !shownStateIsCurrent(blinkPhaseAt(timeUs))) return {nextFrameUs_, true};
  if (screen_->mode == kModeGraphics) return {kNever, false};
  return {std::max(nextFrameUs_, nextBlinkChangeUs(timeUs)), false};
}

void SdlHost::sleepUntil(std::uint64_t targetUs, bool onTime) {
  const std::uint64_t now = realUs();
  if (now >= targetUs) return;
  const std::uint64_t remainingUs = targetUs - now;
  if (offScreen_ && !events_.usable()) {
    // Nobody watches: plain sleeps, no spin, and the events looked at between.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(remainingUs, kOffScreenPumpUs)));
    return;
  }
  // With nobody watching, a deadline may end a little late rather than spin.
  const bool toTheMicrosecond = onTime && !offScreen_;
  if (toTheMicrosecond && remainingUs <= kSpinUs) {
    while (realUs() < targetUs) {
    }
    return;
  }
  if (events_.usable()) {
    // One sleep on the X connection, to the target or the first event. The
    // system may end a poll up to a thousandth of its time late, so a
    // deadline's sleep is shortened by that: it ends on time or a few
    // microseconds early, and those are spun.
    std::uint64_t sleepUs = std::min(remainingUs, kLongestSleepMs * kUsPerMs);
    if (toTheMicrosecond) sleepUs -= sleepUs / kPollLatenessDivisor + 1;
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
    if (events_.wait(sleepUs)) eventsArrived_ = true;
    // The sleep looked at the connection until now.
    nextLookUs_ = realUs() + kLookIntervalUs;
    return;
  }
  // Through SDL, to the millisecond, with a spin for the rest of a deadline;
  // the event that ends the wait stays queued for the next pump.
  if (!onTime) {
    const auto timeoutMs = static_cast<int>(std::min((remainingUs + kUsPerMs - 1) / kUsPerMs, kLongestSleepMs));
    SDL_WaitEventTimeout(nullptr, timeoutMs);
  } else if (remainingUs > kSpinUs + kUsPerMs) {
    const auto timeoutMs = static_cast<int>(std::min((remainingUs - kSpinUs) / kUsPerMs, kLongestSleepMs));
    SDL_WaitEventTimeout(nullptr, timeoutMs);
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(remainingUs - kSpinUs));
  }
}

// --- Frames ---

void SdlHost::presentIfDue() {
  const std::uint64_t now = nowUs();
  if (now >= nextFrameUs_) presentFrame(now);
}

void SdlHost::presentFrame(std::uint64_t timeUs) {
  present(timeUs);
  nextFrameUs_ = frameAfter(nextFrameUs_, timeUs);
}

void SdlHost::present(std::uint64_t timeUs) {
  if (!screen_ || windowClosed_ || offScreen_) return;
  const BlinkPhase phase = blinkPhaseAt(timeUs);
  if (!redrawNeeded_ && shownStateIsCurrent(phase)) return;
  // Only the rows that can have changed are drawn again, and only the
  // rectangles that differ from the picture shown are scaled and sent; a new
  // blink phase on a screen with nothing blinking, say, sends nothing.
  const std::vector<PixelRect> changed = drawChangedParts(*screen_, phase, *shown_, shownPhase_, redrawNeeded_,
                                                          picture_, shownPicture_, window_->pixelsARectCosts());
  if (!changed.empty()) {
    const std::uint64_t startUs = realUs();
    const std::string& notice = noticeOverPicture();
    sendPicture(changed, notice);
    const auto shownAt = std::chrono::steady_clock::now();
    const std::uint64_t shownUs = microsecondsBetween(start_, shownAt);
    // On the program's clock, as the trace: the frame's own time.
    record_.presented(timeUs, microsecondsBetween({}, shownAt), *screen_, notice);
    // Slow to forget a slow frame: the cost varies from frame to frame.
    presentCostUs_ = std::max(shownUs - startUs, presentCostUs_ - presentCostUs_ / 8);
  }
  rememberShown(phase);
}

const std::string& SdlHost::noticeOverPicture() const {
  static const std::string none;
  return window_->fullScreen() ? notice_ : none;
}

void SdlHost::sendPicture(const std::vector<PixelRect>& changed, const std::string& notice) {
  noticeShown_ = !notice.empty();
  if (!noticeShown_) {
    window_->show(shownPicture_, changed);
    return;
  }
  noticePicture_ = shownPicture_;
  std::vector<PixelRect> parts = changed;
  parts.push_back(drawNotice(noticePicture_, notice));
  window_->show(noticePicture_, parts);
}

bool SdlHost::shownStateIsCurrent(BlinkPhase phase) const { return showsSame(*screen_, phase, *shown_, shownPhase_); }

void SdlHost::rememberShown(BlinkPhase phase) {
  quill::rememberShown(*screen_, *shown_);
  shownPhase_ = phase;
  redrawNeeded_ = false;
}

// --- Input ---

void SdlHost::pumpSdl() {
  // The program polls many times a pass; the connection is looked at once a
  // millisecond at most, and before every sleep.
  const std::uint64_t now = realUs();
  if (!eventsArrived_ && now >= nextLookUs_) {
    eventsArrived_ = events_.arrived();
    nextLookUs_ = now + kLookIntervalUs;
  }
  if (!eventsArrived_ && now < nextFullPumpUs_) return;
  SDL_PumpEvents();
  eventsArrived_ = false;
  nextFullPumpUs_ = now + kFullPumpIntervalUs;
}

bool SdlHost::takeEvent(SDL_Event& event) {
  return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void SdlHost::pumpEvents() {
  const std::uint64_t now = realUs();
  // Without the X connection to say when events come, SDL is pumped at most
  // every kOffScreenPumpUs while nobody watches.
  if (!offScreen_ || events_.usable() || now - lastPumpUs_ >= kOffScreenPumpUs) {
    lastPumpUs_ = now;
    pumpSdl();
    SDL_Event event;
    while (takeEvent(event)) clock_->arrived(now, event);
  }
  advanceClockTo(nowUs());
  restoreTitleWhenDue();
}

void SdlHost::advanceClockTo(std::uint64_t timeUs) {
  clock_->advanceTo(timeUs, [this](const SDL_Event& event) {
    deliverRepeatsDue();
    handleEvent(event);
  });
  deliverRepeatsDue();
  // The sound is mixed as the program's time passes, so that the channel
  // levels a pass reads are those of its own time; minimised or hidden, far
  // enough ahead for the seldom wake-ups. (A closed window's program is
  // ending: what it mixed far ahead would be cut off with it.)
  if (audio_) audio_->keepTime(nowUs(), offScreen_ && !windowClosed_);
}

void SdlHost::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: handleWindowClosed(); break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        handleWindowClosed();
      } else {
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) windowExposed_ = true;
        noteWindowChange(event.window.event);
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      window_->dropTextures();
      redrawNeeded_ = true;
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (audio_ && !event.adevice.iscapture) audio_->deviceRemoved(event.adevice.which, nowUs());
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(event); break;
    case SDL_MOUSEMOTION: handleMouseAt(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      handleMouseAt(event.button.x, event.button.y);
      const std::uint8_t bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                               : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                         : 0;
      if (bit == 0 || !input_) break;
      mouseButtons_ = event.type == SDL_MOUSEBUTTONDOWN ? (mouseButtons_ | bit) : (mouseButtons_ & ~bit);
      input_->mouseButtons(mouseButtons_);
      ++inputEventsDelivered_;
      break;
    }
    default: break;
  }
}

void SdlHost::noteWindowChange(std::uint8_t change) {
  switch (change) {
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: offScreen_ = true; break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_EXPOSED: offScreen_ = false; break;
    default: break;
  }
  redrawNeeded_ = true;  // exposed, resized, restored: show the picture again
}

void SdlHost::handleKey(const SDL_Event& event) {
  const SDL_KeyboardEvent& key = event.key;
  const bool down = event.type == SDL_KEYDOWN;
  // The keyboard's own typematic makes the repeats, not the host's.
  if (down && key.repeat) return;
  if (down && isAltEnter(key)) {
    window_->toggleFullScreen();
    redrawNeeded_ = true;
    swallowEnterRelease_ = true;
    return;
  }
  if (!down && swallowEnterRelease_ && key.keysym.scancode == SDL_SCANCODE_RETURN) {
    swallowEnterRelease_ = false;
    return;
  }
  if (isScreenshotKey(key)) {
    if (down) takeScreenshot();
    return;
  }
  const std::optional<PcKey> pcKey = pcKeyFromSdl(key.keysym.scancode);
  if (!pcKey) return;
  const auto held = std::find(heldKeys_.begin(), heldKeys_.end(), *pcKey);
  if (down) {
    if (held != heldKeys_.end()) return;
    heldKeys_.push_back(*pcKey);
    typematic_.press(*pcKey, nowUs());
  } else {
    if (held == heldKeys_.end()) return;  // pressed before the window had the keyboard
    heldKeys_.erase(held);
    typematic_.release(*pcKey);
  }
  inputRecord_.key(nowUs(), *pcKey, down);
  deliverKey(*pcKey, down);
}

void SdlHost::deliverKey(PcKey key, bool down) {
  if (!input_) return;
  input_->keyboardEvent(key, down);
  ++inputEventsDelivered_;
}

bool SdlHost::typeAnswerKey() {
  const std::optional<PcKey> key = answerTyping_.nextKey();
  if (!key || !input_) return false;
  inputRecord_.key(nowUs(), *key, true);
  deliverKey(*key, true);
  inputRecord_.key(nowUs(), *key, false);
  deliverKey(*key, false);
  return true;
}

void SdlHost::deliverRepeatsDue() {
  const std::uint64_t now = nowUs();
  for (std::optional<std::uint64_t> dueUs = typematic_.nextRepeatUs(); dueUs && *dueUs <= now;
       dueUs = typematic_.nextRepeatUs()) {
    deliverKey(typematic_.repeatingKey(), true);
    typematic_.repeatDelivered();
    clock_->inputDelivered();
  }
}

void SdlHost::takeScreenshot() {
  if (!screen_) return;
  try {
    showInTitle("saved " + saveScreenshot(screenshotFolder(), *screen_, nowUs()).string());
  } catch (const std::exception& error) {
    const std::string message = std::string("screenshot not saved: ") + error.what();
    tellUser("quill: " + message, MessageKind::Notice);
    showInTitle(message);
  }
}

void SdlHost::showInTitle(const std::string& notice) {
  window_->setTitle(title_ + " \u2014 " + notice);
  titleBackUs_ = nowUs() + kTitleNoticeMs * kUsPerMs;
  notice_ = notice;
  if (window_->fullScreen()) redrawNeeded_ = true;
}

void SdlHost::restoreTitleWhenDue() {
  if (!titleBackUs_ || nowUs() < *titleBackUs_) return;
  notice_ = lastingNotice_;
  window_->setTitle(notice_.empty() ? title_ : title_ + " \u2014 " + notice_);
  titleBackUs_.reset();
  if (noticeShown_ || !notice_.empty()) redrawNeeded_ = true;
}

void SdlHost::handleMouseAt(int windowX, int windowY) {
  if (!input_) return;
  const DriverPosition position = window_->driverPositionAtWindowPoint(windowX, windowY);
  if (position.x == lastMouseX_ && position.y == lastMouseY_) return;
  lastMouseX_ = position.x;
  lastMouseY_ = position.y;
  input_->mouseMoved(position.x, position.y);
  ++inputEventsDelivered_;
}

void SdlHost::handleWindowClosed() {
  if (windowClosed_) return;
  windowClosed_ = true;
  window_->hide();
  if (!input_) return;
  input_->closeRequested();
  ++inputEventsDelivered_;
}

// --- The end ---

bool SdlHost::endsLastScreen(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: window_->hide(); return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        window_->hide();
        return true;
      }
      noteWindowChange(event.window.event);
      return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      window_->dropTextures();
      redrawNeeded_ = true;
      return false;
    case SDL_KEYDOWN:
      if (event.key.repeat) return false;
      if (isAltEnter(event.key)) {
        window_->toggleFullScreen();
        redrawNeeded_ = true;
        return false;
      }
      if (isScreenshotKey(event.key)) {
        takeScreenshot();
        return false;
      }
      return true;
    default: return false;
  }
}

void SdlHost::programEnded(int /*status*/) {
  // The program's sound ends with it.
  audio_.reset();
  if (windowClosed_ || !screen_) return;
  lastingNotice_ = kEndedNotice;
  if (!titleBackUs_) {
    notice_ = lastingNotice_;
    window_->setTitle(title_ + " \u2014 " + notice_);
  }
  redrawNeeded_ = true;
  for (;;) {
    clock_->advanceTo(realUs(), [](const SDL_Event&) {});
    presentIfDue();
    pumpSdl();
    SDL_Event event;
    while (takeEvent(event)) {
      if (endsLastScreen(event)) return;
    }
    restoreTitleWhenDue();
    const std::uint64_t now = realUs();
    const std::uint64_t wakeUs = std::min(nextFrameWanted(now).dueUs, titleBackUs_.value_or(kNever));
    if (wakeUs > now) sleepUntil(wakeUs, false);
  }
}

}  // namespace quill
