/*
 * Runs a virtual host on short replay scripts and checks what reaches the machine behind it, at
 * which virtual time, and where the clock ends up. The fixture parses a script, builds the host
 * and attaches a recording machine that both receives the input and supplies the audio. A test
 * then moves time on through waitUntil, poll, pumpInput or waitForInput and compares the recorded
 * events, snaps and samples. Scripts give times in milliseconds; the host's clock and the expected
 * values are in microseconds. start() has to come first in a test, since neither host nor machine
 * exists before it.
 */
#include "host/virtual/VirtualHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill {
namespace {

// Records every input with the virtual time it arrived at.
class RecordingMachine final : public MachineInput, public AudioSource {
 public:
  explicit RecordingMachine(Host& host) : host_(host) {}

  void keyboardEvent(PcKey key, bool down) override {
    char text[32];
    // An extended key gets its E0 prefix before the two-digit scan code: pressing Down gives "make
    // E0 50", pressing A "make 1E".
    std::snprintf(text, sizeof text, "%s %s%02X", down ? "make" : "break", key.extended ? "E0 " : "", key.scanCode);
    record(text);
  }
  void mouseMoved(int x, int y) override { record("mouse " + std::to_string(x) + " " + std::to_string(y)); }
  void mouseButtons(std::uint8_t buttons) override { record("buttons " + std::to_string(buttons)); }
  void closeRequested() override { record("close"); }

  // Each sample holds the number of the frame it belongs to.
  void renderAudio(std::int16_t* stereoFrames, std::size_t frameCount) override {
    for (std::size_t i = 0; i < frameCount; ++i) {
      // The counter is cut to 16 bits and wraps past 32767, so expected values must go through the
      // same cast.
      stereoFrames[2 * i] = static_cast<std::int16_t>(framesRendered);
      stereoFrames[2 * i + 1] = static_cast<std::int16_t>(-framesRendered);
      // Runs on across calls, so a skipped or repeated pull shows up as a wrong sample value
      // later.
      ++framesRendered;
    }
  }

  struct Event {
    std::uint64_t timeUs;
    std::string what;
    friend bool operator==(const Event&, const Event&) = default;
  };
  std::vector<Event> events;
  std::int64_t framesRendered = 0;

 private:
  // Reads the clock while the host is delivering, so an event carries its own due time and not the
  // end of the wait that delivered it.
  void record(std::string what) { events.push_back({host_.nowUs(), std::move(what)}); }
  Host& host_;
};

// Lets gtest print a failing Event as "10000: make 1E"; without it the mismatch would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const RecordingMachine::Event& event) {
  return out << event.timeUs << ": " << event.what;
}

// Fills the file layer the host's constructor asks for. Opening yields handle -1, so no file is
// ever handed out; the tests need none.
class NoFiles final : public HostFiles {
 public:
  FileOpen open(std::string_view) override { return {-1, 2}; }
  FileRead read(int, std::uint8_t*, std::size_t) override { return {0, 6}; }
  std::uint16_t close(int) override { return 6; }
};

// A snap as the callback reported it; the screen state that comes with it is dropped, as only name
// and time are compared.
struct Snap {
  std::string name;
  std::uint64_t timeUs;
  friend bool operator==(const Snap&, const Snap&) = default;
};

// A virtual host on a script, attached to a recording machine.
class VirtualHostTest : public ::testing::Test {
 protected:
  // Builds a fresh host and machine. A second call in one test replaces both, so clock and events
  // start over, while snaps_ and recorded_ keep what they have gathered.
  void start(std::string_view scriptText, std::uint64_t untilUs = 100'000'000, bool recordAudio = false) {
    VirtualHost::Settings settings;
    settings.untilUs = untilUs;
    if (recordAudio) {
      settings.recordAudio = [this](const std::int16_t* stereo, std::size_t frames) {
        // The count is in stereo frames, so two samples are copied for each.
        recorded_.insert(recorded_.end(), stereo, stereo + 2 * frames);
      };
    }
    host_ = std::make_unique<VirtualHost>(
        parseReplayScript(scriptText), files_,
        [this](const std::string& name, const VgaState&, std::uint64_t timeUs) {
          snaps_.push_back({name, timeUs});
        },
        settings);
    // The machine needs the host's clock and the host needs the machine to deliver to, so the host
    // is built first and attach() closes the circle.
    machine_ = std::make_unique<RecordingMachine>(*host_);
    // One object takes both roles, input receiver and audio source.
    host_->attach(*machine_, screen_, *machine_);
  }

  VirtualHost& host() { return *host_; }
  const std::vector<RecordingMachine::Event>& events() { return machine_->events; }

  // Files and screen are declared before the host they are given to, so they are destroyed after
  // it.
  NoFiles files_;
  VgaState screen_;
  std::unique_ptr<VirtualHost> host_;
  std::unique_ptr<RecordingMachine> machine_;
  std::vector<Snap> snaps_;
  std::vector<std::int16_t> recorded_;  // the audio, when recorded
};

using Events = std::vector<RecordingMachine::Event>;

TEST_F(VirtualHostTest, WaitDeliversEventsAtTheirTimesInOrder) {
  start(
      "10 key a\n"
      "20 mouse 12.5 7\n"
      "20 button down\n"
      "30.5 button up\n"
      "40 snap mid\n"
      "50 close\n"
      "100 key b\n"
      "100.001 key c\n");
  host().waitUntil(100'000);
  // A key line gives make and break at the same time. The mouse's x arrives doubled (12.5 becomes
  // 25) while y stays 7. The snap is no input and goes to the callback alone.
  EXPECT_EQ(events(), (Events{{10'000, "make 1E"},
                              {10'000, "break 1E"},
                              {20'000, "mouse 25 7"},
                              {20'000, "buttons 1"},
                              {30'500, "buttons 0"},
                              {50'000, "close"},
                              {100'000, "make 30"},  // due at the deadline: before the wait returns
                              {100'000, "break 30"}}));
  EXPECT_EQ(snaps_, (std::vector<Snap>{{"mid", 40'000}}));
  EXPECT_EQ(host().nowUs(), 100'000u);
  host().waitUntil(50'000);  // a deadline already past costs nothing
  EXPECT_EQ(host().nowUs(), 100'000u);
  // Still eight: key c is due at 100'001, one microsecond after the clock.
  EXPECT_EQ(events().size(), 8u);
}

TEST_F(VirtualHostTest, ModifiersPressedAroundAKeyUnlessHeld) {
  start(
      "0 key shift+ctrl+a\n"
      "1 keydown shift\n"
      "2 key shift+b\n"
      "3 keyup shift\n"
      "4 break\n");
  host().waitUntil(10'000);
  // Modifiers go down in the order written and come up in reverse, with the key's own make and
  // break between them.
  EXPECT_EQ(events(), (Events{{0, "make 2A"},
                              {0, "make 1D"},
                              {0, "make 1E"},
                              {0, "break 1E"},
                              {0, "break 1D"},
                              {0, "break 2A"},
                              {1'000, "make 2A"},
                              {2'000, "make 30"},  // Shift held already: not pressed again
                              {2'000, "break 30"},
                              {3'000, "break 2A"},
                              {4'000, "make 1D"},  // Ctrl-Break
                              {4'000, "make E0 45"},
                              {4'000, "break E0 45"},
                              {4'000, "break 1D"}}));
}

TEST_F(VirtualHostTest, HeldKeyRepeatsAtTheTypematicRate) {
  start(
      "100 keydown down\n"
      "650 mouse 1 1\n"
      "1000 keyup down\n");
  host().waitUntil(2'000'000);
  // 500 ms after the press, then every 1/10.9 s (91.743 ms), interleaved with
  // the script's own events; nothing after the release.
  EXPECT_EQ(events(), (Events{{100'000, "make E0 50"},
                              {600'000, "make E0 50"},
                              {650'000, "mouse 2 1"},
                              {691'743, "make E0 50"},
                              {783'486, "make E0 50"},
                              {875'229, "make E0 50"},
                              {966'972, "make E0 50"},
                              {1'000'000, "break E0 50"}}));
}

TEST_F(VirtualHostTest, ReleaseDueWithARepeatComesFirst) {
  // The first repeat falls due 500 ms after the press, exactly when the release does. If the
  // repeat went first, a second make would be recorded.
  start("0 keydown a\n500 keyup a\n");
  host().waitUntil(1'000'000);
  EXPECT_EQ(events(), (Events{{0, "make 1E"}, {500'000, "break 1E"}}));
}

TEST_F(VirtualHostTest, EachPollCostsAQuarterMillisecond) {
  start("0.6 key a\n");
  host().poll(false);
  host().poll(false);
  EXPECT_EQ(host().nowUs(), 500u);
  EXPECT_TRUE(events().empty());
  // This poll takes the clock from 500 to 750 and passes the key due at 600, which is stamped 600
  // and not 750. The argument makes no difference to the cost.
  host().poll(true);
  EXPECT_EQ(host().nowUs(), 750u);
  EXPECT_EQ(events(), (Events{{600, "make 1E"}, {600, "break 1E"}}));
}

TEST_F(VirtualHostTest, PumpDeliversWhatIsDueWithoutMovingTheClock) {
  start("0 key a\n5 key b\n");
  host().pumpInput();
  EXPECT_EQ(host().nowUs(), 0u);
  EXPECT_EQ(events(), (Events{{0, "make 1E"}, {0, "break 1E"}}));
  // Key b is due at 5 ms and the clock still stands at 0, so a second pump adds nothing and does
  // not repeat key a.
  host().pumpInput();
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(VirtualHostTest, WaitForInputJumpsToTheNextInput) {
  start(
      "0 snap first\n"
      "250 snap second\n"
      "400 key a\n"
      "900 keydown b\n",
      /*untilUs=*/3'000'000);
  host().waitForInput();  // past two snaps, which are not input
  EXPECT_EQ(host().nowUs(), 400'000u);
  // Make and break of key a share one time, so a single wait delivers both.
  EXPECT_EQ(events().size(), 2u);
  EXPECT_EQ(snaps_, (std::vector<Snap>{{"first", 0}, {"second", 250'000}}));
  host().waitForInput();
  EXPECT_EQ(host().nowUs(), 900'000u);
  host().waitForInput();  // the held key's first repeat
  EXPECT_EQ(host().nowUs(), 1'400'000u);
  EXPECT_EQ(events().back(), (RecordingMachine::Event{1'400'000, "make 30"}));
}

TEST_F(VirtualHostTest, WaitForInputWithNothingLeftRunsToTheLimit) {
  start("10 key a\n", /*untilUs=*/5'000'000);
  host().waitForInput();
  try {
    // The only key was used up by the first wait. With no input left the clock runs on to the
    // limit, and the host leaves by throwing HostStop.
    host().waitForInput();
    FAIL() << "returned without input";
  } catch (const HostStop& stop) {
    EXPECT_EQ(stop.status, 124);
  }
  EXPECT_EQ(host().nowUs(), 5'000'000u);
}

TEST_F(VirtualHostTest, StopsAtTheTimeLimit) {
  start("900 key a\n1000 key b\n1000.001 key c\n", /*untilUs=*/1'000'000);
  host().waitUntil(1'000'000);  // up to the limit is allowed
  // Key b is due exactly at the limit and still arrives, so two keys give four events.
  EXPECT_EQ(events().size(), 4u);
  try {
    // A poll would end at 1'000'250, past the limit. The clock stops at the limit instead, and key
    // c, due at 1'000'001, stays undelivered.
    host().poll(false);
    FAIL() << "ran past the limit";
  } catch (const HostStop& stop) {
    EXPECT_EQ(stop.status, 124);
  }
  EXPECT_EQ(host().nowUs(), 1'000'000u);
  EXPECT_EQ(events().size(), 4u);  // nothing after the limit arrived

  // A new host and machine: the count below starts from zero again.
  start("900 key a\n", /*untilUs=*/1'000'000);
  EXPECT_THROW(host().waitUntil(2'000'000), HostStop);
  EXPECT_EQ(host().nowUs(), 1'000'000u);
  EXPECT_EQ(events().size(), 2u);  // what came before the limit did arrive
}

TEST_F(VirtualHostTest, PullsAudioForExactlyTheElapsedTime) {
  start("", 100'000'000, /*recordAudio=*/true);
  // Sample n plays from n / 44100 s: 0.25 ms holds 11.025 samples.
  const std::size_t expectedFrames[] = {11, 22, 33, 44};
  for (std::size_t frames : expectedFrames) {
    host().poll(false);
    EXPECT_EQ(recorded_.size(), 2 * frames);
  }
  host().waitUntil(3'000'000);
  const std::vector<std::int16_t>& audio = recorded_;
  // 3 s at 44100 frames a second is 132'300 frames, two samples each: the fractions left over by
  // the short polls are not lost.
  ASSERT_EQ(audio.size(), 2u * 132'300);
  // Checks every 997th frame. Past 32767 the values wrap as in renderAudio: frame 32'901 holds
  // -32'635 on the left and 32'635 on the right.
  for (std::size_t frame = 0; frame < audio.size() / 2; frame += 997) {
    ASSERT_EQ(audio[2 * frame], static_cast<std::int16_t>(frame));
    ASSERT_EQ(audio[2 * frame + 1], static_cast<std::int16_t>(-static_cast<std::int64_t>(frame)));
  }
}

TEST_F(VirtualHostTest, AudioIsPulledEvenWhenNotRecorded) {
  start("");
  host().waitUntil(1'000'000);
  // The machine has to render its second of sound even with no callback to receive it.
  EXPECT_EQ(machine_->framesRendered, 44'100);
  EXPECT_TRUE(recorded_.empty());
}

TEST_F(VirtualHostTest, AfterTheEndOnlySnapsRun) {
  start(
      "10 key a\n"
      "2000 snap late\n"
      "3000 key b\n"
      "4000 close\n"
      "5000 snap later\n");
  host().waitUntil(1'000'000);
  // Runs through the rest of the script at once: both snaps are reported with their script times,
  // key b and the close are dropped, and the clock stays where the program ended.
  host().programEnded(0);
  EXPECT_EQ(snaps_, (std::vector<Snap>{{"late", 2'000'000}, {"later", 5'000'000}}));
  EXPECT_EQ(events().size(), 2u);
  EXPECT_EQ(host().nowUs(), 1'000'000u);
}

}  // namespace
}  // namespace quill
