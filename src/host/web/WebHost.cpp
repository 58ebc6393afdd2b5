#include "host/web/WebHost.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "host/PcKeys.h"
#include "host/present/PollingRules.h"
#include "host/present/ScreenChanges.h"
#include "host/web/WebAudio.h"
#include "host/web/WebKeyMap.h"

namespace quill {
namespace {

constexpr std::uint64_t kUsPerMs = 1000;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr const char* kCanvas = "#screen";
constexpr const char* kBreakButton = "#break";
// The canvas's pixels are bytes R, G, B, A in memory.
constexpr ChannelShifts kCanvasChannels{0, 8, 16, 0xFF000000u};
// The page's side (quill-page.js).
EM_JS(int, pageCanvasWidth, (), { return Module.quillPage.canvasWidth(); });
EM_JS(int, pageCanvasHeight, (), { return Module.quillPage.canvasHeight(); });
EM_JS(void, pageShowPixels, (const std::uint32_t* pixels, int width, int height, int x, int y, int w, int h),
      { Module.quillPage.showPixels(pixels, width, height, x, y, w, h); });
EM_JS(void, pageToggleFullScreen, (), { Module.quillPage.toggleFullScreen(); });
EM_JS(void, pageProgramEnded, (int status), { Module.quillPage.programEnded(status); });

}  // namespace

WebHost::WebHost(std::filesystem::path dataFolder, std::optional<SoundAnswer> answer)
    : files_(std::move(dataFolder)), startMs_(emscripten_get_now()), answerTyping_(answer) {
  listen(true);
}

WebHost::~WebHost() {
  listen(false);
  audio_.reset();
}

void WebHost::listen(bool on) {
  void* self = on ? this : nullptr;
  const auto key = on ? &WebHost::onKey : nullptr;
  const auto mouse = on ? &WebHost::onMouse : nullptr;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true, key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, true, key);
  emscripten_set_mousemove_callback(kCanvas, self, true, mouse);
  emscripten_set_mousedown_callback(kCanvas, self, true, mouse);
  emscripten_set_mouseup_callback(kCanvas, self, true, mouse);
  emscripten_set_click_callback(kBreakButton, self, true, on ? &WebHost::onBreak : nullptr);
}

void WebHost::attach(MachineInput& input, const VgaState& screen, AudioSource& audio) {
  clock_.restart();
  input_ = &input;
  screen_ = &screen;
  shown_ = std::make_unique<VgaState>();
  redrawNeeded_ = true;
  shownIsCurrent_ = false;
  startMs_ = emscripten_get_now();
  nextFrameUs_ = 0;
  audio_ = std::make_unique<WebAudioOutput>(audio);
}

void WebHost::detach() {
  audio_.reset();
  input_ = nullptr;
  screen_ = nullptr;
}

std::uint64_t WebHost::nowUs() { return clock_.nowUs(); }

std::uint64_t WebHost::realUs() const {
  return static_cast<std::uint64_t>((emscripten_get_now() - startMs_) * static_cast<double>(kUsPerMs));
}

void WebHost::showStartScreen() {
  redrawNeeded_ = true;
  shownIsCurrent_ = false;
  presentFrame(nowUs());
  advanceClockTo(realUs());
}

// --- Waits and polls ---

void WebHost::waitUntil(std::uint64_t deadlineUs) {
  shownIsCurrent_ = false;
  emptyPolls_.programWaited();
  runClockTo(deadlineUs, false);
}

void WebHost::waitForInput() {
  shownIsCurrent_ = false;
  emptyPolls_.programWaited();
  if (typeAnswerKey()) return;
  runClockTo(kNever, true);
}

void WebHost::pumpInput() {
  shownIsCurrent_ = false;
  pumpEvents();
}

void WebHost::poll(bool foundInput) {
  shownIsCurrent_ = false;
  // Every so many empty polls the program sleeps until the next frame or repeat, or input.
  if (emptyPolls_.yieldAfter(foundInput)) runClockTo(std::min(nextFrameUs_, nextRepeatUs()), true);
  presentIfDue();
}

// The program does not run while the host waits, so the screen cannot change
// then: a changed screen whose frame falls within the wait is shown at once,
// rather than later with a wake-up of its own. Each turn delivers what has
// come by the program's clock and moves the clock on to the next thing due
// (the deadline, input, a frame, a repeat) when the real clock has passed it,
// or sleeps until the real clock gets there.
void WebHost::runClockTo(std::uint64_t deadlineUs, bool untilInput) {
  const std::uint64_t before = inputEventsDelivered_;
  for (;;) {
    pumpEvents();
    if (untilInput && inputEventsDelivered_ != before) return;
    const std::uint64_t now = nowUs();
    if (now >= deadlineUs) return;
    const FrameWanted frame = nextFrameWanted(now);
    if (now >= frame.dueUs || (frame.screenChanged && frame.dueUs < deadlineUs)) {
      presentFrame(now);
      continue;
    }
    const std::uint64_t realNow = realUs();
    const ProgramClock<PageEvent>::Step step =
        clock_.next(deadlineUs, std::min(frame.dueUs, nextRepeatUs()), realNow, frameSlotUs());
    if (!step.sleep) {
      advanceClockTo(step.untilUs);
      continue;
    }
    // Nothing is due before the real clock: the program's time reaches it.
    advanceClockTo(realNow);
    sleepUntil(step.untilUs);
  }
}

std::uint64_t WebHost::nextRepeatUs() const { return typematic_.nextRepeatUs().value_or(kNever); }

std::uint64_t WebHost::frameSlotUs() const { return screen_ ? nextFrameUs_ : kNever; }

void WebHost::sleepUntil(std::uint64_t targetUs) {
  const std::uint64_t now = realUs();
  if (now >= targetUs) return;
  const std::uint64_t sleepUs = std::min(targetUs - now, kLongestSleepUs);
  emscripten_sleep(static_cast<unsigned>((sleepUs + kUsPerMs - 1) / kUsPerMs));
  shownIsCurrent_ = false;  // the canvas may have changed its size meanwhile
}

// --- Frames ---

WebHost::FrameWanted WebHost::nextFrameWanted(std::uint64_t timeUs) {
  if (!screen_) return {kNever, false};
  // The screen and the canvas are compared again only when they may have changed; the blink
  // at every look.
  if (!shownIsCurrent_) {
    shownIsCurrent_ = !redrawNeeded_ && pageCanvasWidth() == viewWidth_ && pageCanvasHeight() == viewHeight_ &&
                      showsSame(*screen_, shownPhase_, *shown_, shownPhase_);
  }
  const bool blinked =
      screen_->mode != kModeGraphics && !showsSame(*screen_, blinkPhaseAt(timeUs), *shown_, shownPhase_);
  if (!shownIsCurrent_ || blinked) return {nextFrameUs_, true};
  if (screen_->mode == kModeGraphics) return {kNever, false};
  return {std::max(nextFrameUs_, nextBlinkChangeUs(timeUs)), false};
}

void WebHost::presentIfDue() {
  const std::uint64_t now = nowUs();
  if (now >= nextFrameUs_) presentFrame(now);
}

void WebHost::presentFrame(std::uint64_t timeUs) {
  present(timeUs);
  nextFrameUs_ = frameAfter(nextFrameUs_, timeUs);
}

void WebHost::present(std::uint64_t timeUs) {
  if (!screen_) return;
  const int width = pageCanvasWidth();
  const int height = pageCanvasHeight();
  if (width <= 0 || height <= 0) return;
  if (width != viewWidth_ || height != viewHeight_) {
    viewWidth_ = width;
    viewHeight_ = height;
    view_.assign(static_cast<std::size_t>(width) * height, 0);
    redrawNeeded_ = true;
  }
  const BlinkPhase phase = blinkPhaseAt(timeUs);
  shownIsCurrent_ = true;
  if (!redrawNeeded_ && showsSame(*screen_, phase, *shown_, shownPhase_)) return;
  // Only the rows that can have changed are drawn again, and only the
  // rectangles that differ from the picture shown are scaled and put into the
  // canvas.
  const std::vector<PixelRect> changed =
      drawChangedParts(*screen_, phase, *shown_, shownPhase_, redrawNeeded_, picture_, shownPicture_);
  if (!changed.empty()) scaler_.prepare(shownPicture_.width, shownPicture_.height, viewWidth_, viewHeight_);
  for (const PixelRect& part : changed) {
    const PixelRect area = scaler_.viewRectShowing(part);
    scaler_.scale(shownPicture_, area, view_.data(), viewWidth_, kCanvasChannels);
    pageShowPixels(view_.data(), viewWidth_, viewHeight_, area.x, area.y, area.width, area.height);
  }
  rememberShown(*screen_, *shown_);
  shownPhase_ = phase;
  redrawNeeded_ = false;
}

// --- Input ---

int WebHost::onKey(int eventType, const EmscriptenKeyboardEvent* event, void* host) {
  return static_cast<WebHost*>(host)->queueKey(eventType == EMSCRIPTEN_EVENT_KEYDOWN, *event);
}

bool WebHost::queueKey(bool down, const EmscriptenKeyboardEvent& event) {
  const std::string_view code = event.code;
  const bool enter = code == "Enter";
  if (down && enter && event.altKey) {
    pageToggleFullScreen();
    swallowEnterRelease_ = true;
    return true;
  }
  if (!down && enter && swallowEnterRelease_) {
    swallowEnterRelease_ = false;
    return true;
  }
  const std::optional<PcKey> key = pcKeyFromCode(code);
  if (!key) return false;
  // The keyboard's own typematic makes the repeats, not the browser's.
  if (!(down && event.repeat)) queued_.push_back({PageEvent::Kind::Key, *key, down});
  // The browser keeps F5 (reload) and F11 (its full screen) as well.
  return code != "F5" && code != "F11";
}

int WebHost::onMouse(int eventType, const EmscriptenMouseEvent* event, void* host) {
  auto& self = *static_cast<WebHost*>(host);
  double cssWidth = 0;
  double cssHeight = 0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  PageEvent moved{PageEvent::Kind::Mouse, {}};
  const DriverPosition position = driverPositionIn(event->targetX, event->targetY, cssWidth, cssHeight);
  moved.x = position.x;
  moved.y = position.y;
  self.queued_.push_back(moved);
  if (eventType != EMSCRIPTEN_EVENT_MOUSEMOVE) {
    // event->buttons: bit 0 the primary (left) button, bit 1 the secondary (right).
    PageEvent buttons{PageEvent::Kind::Buttons, {}};
    buttons.buttons = static_cast<std::uint8_t>(event->buttons & 3);
    self.queued_.push_back(buttons);
  }
  return true;
}

int WebHost::onBreak(int /*eventType*/, const EmscriptenMouseEvent* /*event*/, void* host) {
  static_cast<WebHost*>(host)->queued_.push_back({PageEvent::Kind::Break, {}});
  return true;
}

void WebHost::pumpEvents() {
  // A change of the buttons ends a pump, so that the program sees every state
  // of the buttons, however fast a click came while it slept.
  if (!queued_.empty()) {
    const std::uint64_t now = realUs();
    std::size_t taken = 0;
    while (taken < queued_.size()) {
      const PageEvent& event = queued_[taken++];
      clock_.arrived(now, event);
      if (event.kind == PageEvent::Kind::Buttons) break;
    }
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  advanceClockTo(nowUs());
}

void WebHost::advanceClockTo(std::uint64_t timeUs) {
  clock_.advanceTo(timeUs, [this](const PageEvent& event) {
    deliverRepeatsDue();
    deliver(event);
  });
  deliverRepeatsDue();
  if (audio_) audio_->keepFed(nowUs());
}

void WebHost::deliver(const PageEvent& event) {
  if (!input_) return;
  shownIsCurrent_ = false;  // the mouse's pointer may have moved
  switch (event.kind) {
    case PageEvent::Kind::Key: {
      const auto held = std::find(heldKeys_.begin(), heldKeys_.end(), event.key);
      if (event.down) {
        if (held != heldKeys_.end()) return;
        heldKeys_.push_back(event.key);
        typematic_.press(event.key, nowUs());
      } else {
        if (held == heldKeys_.end()) return;  // pressed before the page had the keyboard
        heldKeys_.erase(held);
        typematic_.release(event.key);
      }
      deliverKey(event.key, event.down);
      return;
    }
    case PageEvent::Kind::Mouse: input_->mouseMoved(event.x, event.y); break;
    case PageEvent::Kind::Buttons: input_->mouseButtons(event.buttons); break;
    case PageEvent::Kind::Break:
      // Ctrl held around Pause, as the keyboard sends Ctrl-Break.
      for (const auto& [key, down] : {std::pair{kKeyCtrl, true}, std::pair{kKeyPause, true},
                                      std::pair{kKeyPause, false}, std::pair{kKeyCtrl, false}}) {
        input_->keyboardEvent(key, down);
      }
      break;
  }
  ++inputEventsDelivered_;
}

bool WebHost::typeAnswerKey() {
  const std::optional<PcKey> key = answerTyping_.nextKey();
  if (!key || !input_) return false;
  deliverKey(*key, true);
  deliverKey(*key, false);
  return true;
}

void WebHost::deliverKey(PcKey key, bool down) {
  input_->keyboardEvent(key, down);
  ++inputEventsDelivered_;
}

void WebHost::deliverRepeatsDue() {
  if (!input_) return;
  const std::uint64_t now = nowUs();
  for (std::optional<std::uint64_t> dueUs = typematic_.nextRepeatUs(); dueUs && *dueUs <= now;
       dueUs = typematic_.nextRepeatUs()) {
    deliverKey(typematic_.repeatingKey(), true);
    typematic_.repeatDelivered();
    clock_.inputDelivered();
  }
}

// --- The end ---

void WebHost::programEnded(int status) {
  // The program's sound ends with it; its last screen stays in the canvas.
  audio_.reset();
  redrawNeeded_ = true;
  shownIsCurrent_ = false;
  if (screen_) present(nowUs());
  pageProgramEnded(status);
}

}  // namespace quill
