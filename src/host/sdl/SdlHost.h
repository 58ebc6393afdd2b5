// The SDL host: the emulated PC in a real window, with the real keyboard,
// mouse and sound card.
//
// Time is the program's clock (ProgramClock): it passes in waits only, never
// ahead of the steady clock since attach, and input reaches the program when
// it reaches the input's arrival; a wait whose pass can show only at the next
// frame sleeps until then and runs the passes due in one wake-up. Under X11 a
// wait is one sleep on the
// X connection until events come, the next frame or the deadline (shortened
// by the system's lateness, the few microseconds left spun); SDL is pumped
// only when the connection has events. Elsewhere waits go through SDL, with a
// short spin for the last fraction.
// Waits deliver input and present frames, at most at the VGA's frame rate
// and only when the picture changes (the blink included), drawing, scaling
// and sending only the part that changed. A timed wait shows a changed
// screen at once when its frame falls due before the deadline (the screen
// cannot change while the program waits); a frame that would make a wait's
// deadline late is left to a later wait, up to a frame. A program that keeps polling
// without finding anything sleeps until the next frame or input event every
// EmptyPolls::kBeforeYield polls. The keyboard's own typematic repeat replaces
// the host's key repeat; Alt+Enter toggles full screen; F12 saves a
// screenshot (never seen by the PC), the window's title saying for
// kTitleNoticeMs where it went or why it could not be saved (in full
// screen, where there is no title, the notice is drawn over the picture
// sent to the window, never into the VGA's memory). Closing the window
// hides it at once and is a break request to the PC. While the window is
// minimised or hidden nothing is presented; the program and its sound go on,
// and the waits sleep without a spin (where no X connection tells of events,
// they are looked at every 50 ms), so that the program's passes cost next to
// nothing: the process wakes for input, and a few times a second to run the
// passes due and mix the sound ahead for the device, whose thread then only
// takes it.
// After the program's end
// the last screen stays until a key is pressed or the window is closed, and
// the title (in full screen the picture) says so.
//
// The program is held back until the window is on screen: showStartScreen,
// called once the PC has set up DOS's screen, waits for the window to be
// mapped and exposed and presents that screen as the first frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/present/DataFolder.h"
#include "host/present/PollingRules.h"
#include "host/present/ProgramClock.h"
#include "host/present/SoundAnswer.h"
#include "host/present/Typematic.h"
#include "host/present/VgaRenderer.h"
#include "host/records/InputRecord.h"
#include "host/records/PresentRecord.h"
#include "host/sdl/SdlWindow.h"

union SDL_Event;

namespace quill {

class SdlAudioOutput;

struct SdlHostOptions {
  std::string windowTitle = "QUILL";
  int windowWidth = 960;
  int windowHeight = 720;
  bool fullScreen = false;
  int volumePercent = 100;  // the output level, the host's own
  // Typed for the reader when the program waits for a key (see SoundAnswer).
  std::optional<SoundAnswer> soundAnswer;
};

class SdlHost final : public Host {
 public:
  // Opens the window (throws std::runtime_error when SDL's video cannot start:
  // no display).
  explicit SdlHost(std::filesystem::path dataFolder, const SdlHostOptions& options = {});
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void attach(MachineInput& input, const VgaState& screen, AudioSource& audio) override;
  void detach() override;
  std::uint64_t nowUs() override;
  void waitUntil(std::uint64_t deadlineUs) override;
  void waitForInput() override;
  void pumpInput() override;
  void poll(bool foundInput) override;
  HostFiles& files() override { return files_; }
  void programEnded(int status) override;

  // Waits until the window is mapped and exposed (or kStartScreenTimeoutMs
  // has passed: a window the desktop keeps hidden), then presents the screen
  // as it is. Called before the program runs, so that its first frame is
  // what DOS left on the screen.
  void showStartScreen();
  static constexpr int kStartScreenTimeoutMs = 3000;
  static constexpr int kTitleNoticeMs = 2000;
  // What the title (and in full screen the picture) says once the program has ended.
  static constexpr const char* kEndedNotice = "the magazine has ended: press a key or close the window";

 private:
  // Takes the SDL events that have arrived, and delivers those due on the
  // program's clock and the typematic repeats due.
  void pumpEvents();
  // The real clock: microseconds since attach.
  std::uint64_t realUs() const;
  // The program's clock moves on to timeUs: the input stamped by then is
  // delivered, the repeats due and the sound mixed.
  void advanceClockTo(std::uint64_t timeUs);
  // Waits until the program's clock reaches deadlineUs (or, untilInput,
  // input is delivered), presenting frames meanwhile.
  void runClockTo(std::uint64_t deadlineUs, bool untilInput);
  // The earliest the next frame may be shown; never while nothing is shown.
  std::uint64_t frameSlotUs() const;
  // Has SDL read the window system's events, when any have come (and now
  // and then in any case).
  void pumpSdl();
  static bool takeEvent(SDL_Event& event);
  void handleEvent(const SDL_Event& event);
  // A window event other than a close: whether the window is on screen, and
  // that the picture must be shown again.
  void noteWindowChange(std::uint8_t change);
  void handleKey(const SDL_Event& event);
  void handleMouseAt(int windowX, int windowY);
  void handleWindowClosed();
  void deliverKey(PcKey key, bool down);
  void deliverRepeatsDue();
  // Types the next key of the sound answer, if any is left; true when it did.
  bool typeAnswerKey();
  // Saves the screen as it shows now; the title says where, or what failed.
  void takeScreenshot();
  // The notice in the title for kTitleNoticeMs, and in full screen over the
  // picture (the window has no title there).
  void showInTitle(const std::string& notice);
  void restoreTitleWhenDue();
  // The notice the picture shows now: in full screen, the one in the title.
  const std::string& noticeOverPicture() const;
  // Sends the changed parts of the picture, the notice drawn over a copy of
  // it when there is one.
  void sendPicture(const std::vector<PixelRect>& changed, const std::string& notice);
  // The next time the host itself has something to do: a typematic repeat,
  // the title to put back.
  std::uint64_t nextOwnEventUs() const;
  // Sleeps towards targetUs, returning early when an event arrives (left for
  // the next pump). onTime: the target is a deadline to meet to the
  // microsecond, not just a time to look again.
  void sleepUntil(std::uint64_t targetUs, bool onTime);
  // The next time a poll's yield wakes up for: a frame or a typematic repeat.
  std::uint64_t nextWakeUs() const;
  // When the next frame is worth presenting: when the pace allows, if the
  // screen (or its blink phase at timeUs) differs from what is shown; else
  // when the blink phase changes.
  struct FrameWanted {
    std::uint64_t dueUs;
    bool screenChanged;  // at timeUs
  };
  FrameWanted nextFrameWanted(std::uint64_t timeUs) const;
  // Sleeps until the next frame or the next input event.
  void yieldToFrameOrInput();
  // Presents a frame when one is due.
  void presentIfDue();
  // Presents the frame due and schedules the next.
  void presentFrame(std::uint64_t timeUs);
  // Renders and shows the screen when it differs from what is shown.
  void present(std::uint64_t timeUs);
  // The screen and the blink phase are those of the picture shown.
  bool shownStateIsCurrent(BlinkPhase phase) const;
  void rememberShown(BlinkPhase phase);
  // An event while the last screen stays after the program's end; true when
  // it ends that (a key pressed, the window closed).
  bool endsLastScreen(const SDL_Event& event);

  DataFolder files_;
  std::string title_;
  std::optional<std::uint64_t> titleBackUs_;  // while the title shows a notice
  std::string notice_;                        // the notice in the title, empty for none
  std::string lastingNotice_;                 // the one it goes back to (after the program's end)
  bool noticeShown_ = false;                  // the window's picture has a notice drawn over it
  RgbImage noticePicture_;                    // the picture shown with the notice over it
  std::unique_ptr<SdlWindow> window_;
  WindowEvents events_;
  std::uint64_t nextFullPumpUs_ = 0;
  std::uint64_t nextLookUs_ = 0;
  bool eventsArrived_ = true;  // seen on the connection, not yet pumped
  std::unique_ptr<SdlAudioOutput> audio_;
  std::chrono::steady_clock::time_point start_;
  // The program's clock and the input waiting for it.
  std::unique_ptr<ProgramClock<SDL_Event>> clock_;

  MachineInput* input_ = nullptr;
  const VgaState* screen_ = nullptr;

  int volumePercent_ = 100;
  AnswerTyping answerTyping_;
  Typematic typematic_;
  std::vector<PcKey> heldKeys_;
  bool swallowEnterRelease_ = false;  // the Enter of Alt+Enter
  int lastMouseX_ = -1;
  int lastMouseY_ = -1;
  std::uint8_t mouseButtons_ = 0;
  std::uint64_t inputEventsDelivered_ = 0;
  EmptyPolls emptyPolls_;
  bool windowClosed_ = false;
  bool windowExposed_ = false;
  bool offScreen_ = false;  // minimised or hidden: nothing to present
  std::uint64_t lastPumpUs_ = 0;

  std::uint64_t nextFrameUs_ = 0;
  std::uint64_t presentCostUs_ = 0;  // how long a frame takes to show, of late
  // The rows drawn for a frame, before they are compared with and copied to
  // the picture the window shows.
  RgbImage picture_;
  RgbImage shownPicture_;
  std::unique_ptr<VgaState> shown_;
  BlinkPhase shownPhase_;
  bool redrawNeeded_ = true;
  PresentRecord record_ = PresentRecord::fromEnvironment();
  InputRecord inputRecord_ = InputRecord::fromEnvironment();
};

}  // namespace quill
