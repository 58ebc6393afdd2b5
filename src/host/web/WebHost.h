// The web host: the emulated PC in a browser page (the emscripten build), the
// page's canvas, keyboard, mouse and Web Audio in place of a window.
//
// The page has one thread. A wait, and the yield of a program that keeps
// polling without finding anything, sleep in emscripten_sleep, which hands the
// thread back to the browser until the time is up (ASYNCIFY), so a waiting
// magazine costs next to nothing; no sleep is longer than kLongestSleepUs, so
// that the sound is topped up in time. Time is the program's clock
// (ProgramClock), as in the window: a wait whose pass can show only at the
// next frame sleeps until then, and the passes whose time has come run in that
// one wake-up, each seeing the input of its own time. The page's events are
// queued by their callbacks while the program sleeps and stamped when it
// pumps; the keyboard's own typematic repeat replaces the browser's. Frames
// are presented at most at the VGA's frame rate and only when the picture
// changes: the part that changed is drawn, scaled sharp to the canvas's own
// pixels and put into the canvas. Alt+Enter toggles full screen; the page's Break button sends
// Ctrl-Break, as the keyboard would. A tap quicker than the program's reads of
// the mouse (a touch screen's, which the page turns into a click) is seen as the
// mouse driver sees every quick press: held for its next read. After the
// program's end the last screen
// stays and the page says how to start again.
//
// The page (apps/quill-web/quill-page.js) provides the canvas #screen, the
// button #break and the functions the host calls through Module.quillPage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/Host.h"
#include "host/present/DataFolder.h"
#include "host/present/PollingRules.h"
#include "host/present/ProgramClock.h"
#include "host/present/SharpScaler.h"
#include "host/present/SoundAnswer.h"
#include "host/present/Typematic.h"
#include "host/present/VgaRenderer.h"

struct EmscriptenKeyboardEvent;
struct EmscriptenMouseEvent;

namespace quill {

class WebAudioOutput;

class WebHost final : public Host {
 public:
  static constexpr std::uint64_t kLongestSleepUs = 50'000;

  // Listens to the page's events from now on.
  // answer: the sound questions answered for the reader, or none (they are asked).
  explicit WebHost(std::filesystem::path dataFolder, std::optional<SoundAnswer> answer = std::nullopt);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void attach(MachineInput& input, const VgaState& screen, AudioSource& audio) override;
  void detach() override;
  std::uint64_t nowUs() override;
  void waitUntil(std::uint64_t deadlineUs) override;
  void waitForInput() override;
  void pumpInput() override;
  void poll(bool foundInput) override;
  HostFiles& files() override { return files_; }
  void programEnded(int status) override;

  // Presents the screen as it is: DOS's screen, before the program runs.
  void showStartScreen();

 private:
  // An input event of the page, as its callback queued it.
  struct PageEvent {
    enum class Kind { Key, Mouse, Buttons, Break } kind = Kind::Key;
    PcKey key;
    bool down = false;
    int x = 0;
    int y = 0;
    std::uint8_t buttons = 0;
  };

  // The callbacks of html5.h: EM_BOOL (an int), true for an event the host took.
  static int onKey(int eventType, const EmscriptenKeyboardEvent* event, void* host);
  static int onMouse(int eventType, const EmscriptenMouseEvent* event, void* host);
  static int onBreak(int eventType, const EmscriptenMouseEvent* event, void* host);
  bool queueKey(bool down, const EmscriptenKeyboardEvent& event);
  void listen(bool on);

  // When a frame is wanted next, and whether the screen differs from the one shown.
  struct FrameWanted {
    std::uint64_t dueUs = 0;
    bool screenChanged = false;
  };

  // Hands the queued events to the clock and delivers what is due by it.
  void pumpEvents();
  // Moves the program's clock on to timeUs: the events, typematic repeats and sound due by then.
  void advanceClockTo(std::uint64_t timeUs);
  // Runs the program's clock to deadlineUs (or, untilInput, to the next input
  // delivered), presenting the frames due and sleeping when nothing is due.
  void runClockTo(std::uint64_t deadlineUs, bool untilInput);
  void deliver(const PageEvent& event);
  void deliverKey(PcKey key, bool down);
  // Types the next key of the sound answer, press and release: whether there was one.
  bool typeAnswerKey();
  void deliverRepeatsDue();
  // Sleeps until the real clock reaches targetUs, kLongestSleepUs at most.
  void sleepUntil(std::uint64_t targetUs);
  std::uint64_t realUs() const;
  std::uint64_t nextRepeatUs() const;
  std::uint64_t frameSlotUs() const;
  FrameWanted nextFrameWanted(std::uint64_t timeUs);
  void presentIfDue();
  void presentFrame(std::uint64_t timeUs);
  void present(std::uint64_t timeUs);

  DataFolder files_;
  std::unique_ptr<WebAudioOutput> audio_;
  double startMs_ = 0;

  MachineInput* input_ = nullptr;
  const VgaState* screen_ = nullptr;

  std::vector<PageEvent> queued_;
  ProgramClock<PageEvent> clock_;
  Typematic typematic_;
  std::vector<PcKey> heldKeys_;
  bool swallowEnterRelease_ = false;  // the Enter of Alt+Enter
  std::uint64_t inputEventsDelivered_ = 0;
  EmptyPolls emptyPolls_;
  AnswerTyping answerTyping_;

  std::uint64_t nextFrameUs_ = 0;
  RgbImage picture_;
  RgbImage shownPicture_;
  std::unique_ptr<VgaState> shown_;
  BlinkPhase shownPhase_;
  bool redrawNeeded_ = true;
  // The screen (at the blink phase shown) and the canvas's size are known to be as last shown:
  // nothing has run, come or slept since they were compared or shown.
  bool shownIsCurrent_ = false;
  SharpScaler scaler_;
  int viewWidth_ = 0;
  int viewHeight_ = 0;
  std::vector<std::uint32_t> view_;
};

}  // namespace quill
