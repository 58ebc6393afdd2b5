// The virtual host: a whole host without a window, for the headless runner and
// the tests.
//
// Time is virtual and moves only when the program waits or polls: a wait takes
// exactly its length, each poll costs kPollCostUs, nothing else costs time.
// The script's input reaches the machine at its exact virtual times, in order,
// with the keyboard's typematic repeats of held keys interleaved; an event due
// at the end of a wait is delivered before the wait returns. Snaps are taken
// at their times too, and the audio the machine plays is pulled sample by
// sample as the clock moves. Past the time limit the host call in progress
// throws HostStop{kTimeLimitStatus}.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/present/SoundAnswer.h"
#include "host/present/Typematic.h"
#include "host/virtual/ReplayScript.h"

namespace quill {

class VirtualHost final : public Host {
 public:
  static constexpr std::uint64_t kPollCostUs = 250;
  static constexpr int kTimeLimitStatus = 124;

  // Takes a snap: the screen as it is at timeUs.
  using SnapTaker = std::function<void(const std::string& name, const VgaState& screen, std::uint64_t timeUs)>;

  // Takes the audio as it is played: interleaved stereo frames, from time 0 on.
  using AudioRecorder = std::function<void(const std::int16_t* stereo, std::size_t frames)>;

  struct Settings {
    std::uint64_t untilUs = 0;       // the time limit
    AudioRecorder recordAudio = {};  // none: the audio is pulled and dropped
    // Typed when the program waits for a key and nothing else is due then.
    std::optional<SoundAnswer> soundAnswer = std::nullopt;
  };

  VirtualHost(ReplayScript script, HostFiles& files, SnapTaker takeSnap, Settings settings);

  void attach(MachineInput& input, const VgaState& screen, AudioSource& audio) override;
  void detach() override;
  std::uint64_t nowUs() override { return nowUs_; }
  void waitUntil(std::uint64_t deadlineUs) override;
  void waitForInput() override;
  void pumpInput() override;
  void poll(bool foundInput) override;
  HostFiles& files() override { return files_; }
  // Takes the script's remaining snaps within the time limit on the last
  // screen; its other lines are dropped.
  void programEnded(int status) override;

  // The snaps not taken because their time lies past the time limit.
  const std::vector<std::string>& snapsPastTimeLimit() const { return snapsPastTimeLimit_; }

 private:
  // Moves the clock to targetUs, delivering what falls due on the way; past
  // the time limit it stops there and throws HostStop.
  void runClockTo(std::uint64_t targetUs);
  // Delivers everything due by targetUs and moves the clock there (targetUs
  // within the time limit). True when anything delivered was input.
  bool advanceTo(std::uint64_t targetUs);
  [[noreturn]] void stopAtTimeLimit();
  // The time of the next script line or typematic repeat, if any.
  std::optional<std::uint64_t> nextEventUs() const;
  // Delivers the next event; true when it was input (not a snap).
  bool deliverNextEvent();
  void deliverCommand(const ScriptCommand& command);
  void typeKey(const ScriptKey& key);
  void pressKey(PcKey key);
  void releaseKey(PcKey key);
  bool isHeld(PcKey key) const;
  // Presses and releases the sound answer's next key; false when none is left.
  bool typeAnswerKey();
  void setClock(std::uint64_t timeUs);
  MachineInput& input();

  ReplayScript script_;
  std::size_t nextCommand_ = 0;
  HostFiles& files_;
  SnapTaker takeSnap_;
  Settings settings_;
  MachineInput* input_ = nullptr;
  const VgaState* screen_ = nullptr;
  AudioSource* audioSource_ = nullptr;
  std::uint64_t nowUs_ = 0;
  std::uint64_t framesPulled_ = 0;
  std::vector<std::int16_t> audioChunk_;
  AnswerTyping answerTyping_;
  Typematic typematic_;
  std::vector<PcKey> held_;
  std::vector<std::string> snapsPastTimeLimit_;
  bool ended_ = false;
};

}  // namespace quill
