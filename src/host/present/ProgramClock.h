// The program's clock in a window, and when a wait must wake the process.
//
// The program's time passes in the host's waits only: a pass between two
// waits takes none of it, and it never runs ahead of the real clock. Input is
// stamped with the real time the host first saw it and handed to the program
// when its clock reaches that stamp, so a pass sees the input of its own time
// on the program's clock, however late the process runs it.
//
// That lets a wait sleep past its deadline when nobody can see or hear the
// difference: the pass after the deadline changes the picture, but the
// window can show that only at the next frame the pace allows, so the wait
// wakes then and the passes whose time has come run in one wake-up, each at
// its own time on this clock (and the frame shows what it would have shown
// had each woken on time). With nothing shown (the window minimised or
// hidden) the waits wake for input and every kUnseenWakeUs, the sound mixed
// far enough ahead to last until then (MixAhead::kFarLeadFrames), each pass's
// share of it mixed at the pass's own time. A wait stays
// on time while input is waiting to be delivered and for kAfterInputUs after
// one was, so that a key's pass and its frame are as prompt as ever.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <utility>

namespace quill {

inline constexpr std::uint64_t kClockNever = std::numeric_limits<std::uint64_t>::max();

template <typename Event>
class ProgramClock {
 public:
  // How long after an input's delivery waits keep to their deadlines: the
  // pass that reads it and the frame that shows its effect.
  static constexpr std::uint64_t kAfterInputUs = 40'000;
  // With nothing shown, how often the waits wake at least: the passes'
  // calls to the sound driver are at most this late.
  static constexpr std::uint64_t kUnseenWakeUs = 250'000;
  // The furthest the clock falls behind the real one while frames are shown
  // (kUnseenWakeUs more while none are): passes slower than their waits
  // (a slow machine) take the clock along rather than fall ever further
  // behind, as a real PC's waits begin late after a slow pass.
  static constexpr std::uint64_t kMostLagUs = 30'000;

  // What a wait does next: move the clock to a time the real clock has
  // passed, or sleep until the real clock reaches untilUs.
  struct Step {
    bool sleep = false;
    std::uint64_t untilUs = 0;
    bool onTime = false;  // a deadline to meet to the microsecond
  };

  explicit ProgramClock(bool batching = true) : batching_(batching) {}

  std::uint64_t nowUs() const { return clockUs_; }
  void restart() {
    clockUs_ = 0;
    arrivals_.clear();
    lastInputUs_.reset();
  }

  // Input the host saw at realUs.
  void arrived(std::uint64_t realUs, Event event) {
    arrivals_.push_back({std::max(realUs, clockUs_), std::move(event)});
  }
  bool inputWaiting() const { return !arrivals_.empty(); }
  std::uint64_t nextArrivalUs() const { return arrivals_.empty() ? kClockNever : arrivals_.front().first; }

  // Moves the clock on to timeUs, handing deliver(event) each arrival stamped
  // by then, in order, with the clock at its stamp.
  template <typename Deliver>
  void advanceTo(std::uint64_t timeUs, Deliver&& deliver) {
    while (!arrivals_.empty() && arrivals_.front().first <= timeUs) {
      std::pair<std::uint64_t, Event> arrival = std::move(arrivals_.front());
      arrivals_.pop_front();
      clockUs_ = std::max(clockUs_, arrival.first);
      lastInputUs_ = clockUs_;
      deliver(arrival.second);
    }
    clockUs_ = std::max(clockUs_, timeUs);
  }

  // The host delivered input of its own making (a typematic repeat) now: the
  // waits keep to their deadlines after it as after input that arrived.
  void inputDelivered() { lastInputUs_ = clockUs_; }

  // The next step of a wait for deadlineUs at realUs. dueUs: the next thing
  // the host itself must do on the program's clock (a frame, a typematic
  // repeat); frameSlotUs: the earliest the next frame may be shown, kClockNever
  // when nothing is shown.
  Step next(std::uint64_t deadlineUs, std::uint64_t dueUs, std::uint64_t realUs, std::uint64_t frameSlotUs) const {
    const std::uint64_t mostLagUs = frameSlotUs == kClockNever ? kMostLagUs + kUnseenWakeUs : kMostLagUs;
    if (realUs > clockUs_ + mostLagUs) return {false, realUs - mostLagUs, false};
    const std::uint64_t stepUs = std::min({deadlineUs, dueUs, nextArrivalUs()});
    if (stepUs <= realUs) return {false, stepUs, false};
    if (stepUs != deadlineUs || !mayRunLate()) return {true, stepUs, stepUs == deadlineUs};
    return {true, std::min(dueUs, lateWakeUs(deadlineUs, frameSlotUs)), false};
  }

 private:
  bool mayRunLate() const {
    if (!batching_ || !arrivals_.empty()) return false;
    return !lastInputUs_ || clockUs_ >= *lastInputUs_ + kAfterInputUs;
  }
  // When the pass after deadlineUs is first seen: at the next frame, or
  // with nothing shown at the next kUnseenWakeUs step of the clock.
  static std::uint64_t lateWakeUs(std::uint64_t deadlineUs, std::uint64_t frameSlotUs) {
    if (frameSlotUs != kClockNever) return std::max(deadlineUs, frameSlotUs);
    if (deadlineUs == kClockNever) return kClockNever;
    return (deadlineUs / kUnseenWakeUs + 1) * kUnseenWakeUs;
  }

  bool batching_;
  std::uint64_t clockUs_ = 0;
  std::deque<std::pair<std::uint64_t, Event>> arrivals_;
  std::optional<std::uint64_t> lastInputUs_;
};

}  // namespace quill
