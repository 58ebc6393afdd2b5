// A small host for unit tests: a virtual clock that moves only by waits and a
// fixed cost per poll, keys queued by the test and handed to the machine when
// the program waits for them, files from a folder of the test's.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "host/Host.h"
#include "host/present/DataFolder.h"

namespace quill::test {

class TestHost final : public Host {
 public:
  explicit TestHost(std::filesystem::path folder = std::filesystem::temp_directory_path())
      : files_(std::move(folder)) {}

  void attach(MachineInput& input, const VgaState& screen, AudioSource& audio) override {
    input_ = &input;
    screen_ = &screen;
    audio_ = &audio;
  }
  void detach() override {
    input_ = nullptr;
    screen_ = nullptr;
    audio_ = nullptr;
  }
  std::uint64_t nowUs() override { return nowUs_; }
  void waitUntil(std::uint64_t deadlineUs) override {
    if (deadlineUs > nowUs_) nowUs_ = deadlineUs;
  }
  // Hands over the next queued key; a program waiting with none queued is a
  // test fault.
  void waitForInput() override {
    if (keys_.empty()) throw std::runtime_error("the program waits for a key but none is queued");
    deliverNextKey();
  }
  void pumpInput() override {
    while (!keys_.empty() && keys_.front().deliverNow) deliverNextKey();
  }
  void poll(bool) override {
    nowUs_ += 250;
    ++polls;
  }
  HostFiles& files() override { return files_; }
  void programEnded(int status) override { endedWith = status; }

  // A key pressed and released (with Ctrl held, if asked), handed over only
  // when the program waits.
  void queueKey(PcKey key, bool withCtrl = false) { keys_.push_back({key, withCtrl, false}); }
  // A key pressed and released before the program's next poll.
  void pressNow(PcKey key) { keys_.push_back({key, false, true}); }
  MachineInput& input() { return *input_; }
  AudioSource& audio() { return *audio_; }
  const VgaState& screen() { return *screen_; }

  int polls = 0;
  int endedWith = -1;

 private:
  struct QueuedKey {
    PcKey key;
    bool withCtrl;
    bool deliverNow;
  };
  void deliverNextKey() {
    const QueuedKey next = keys_.front();
    keys_.pop_front();
    constexpr PcKey kCtrl{0x1D};
    if (next.withCtrl) input_->keyboardEvent(kCtrl, true);
    input_->keyboardEvent(next.key, true);
    input_->keyboardEvent(next.key, false);
    if (next.withCtrl) input_->keyboardEvent(kCtrl, false);
  }

  DataFolder files_;
  std::deque<QueuedKey> keys_;
  std::uint64_t nowUs_ = 0;
  MachineInput* input_ = nullptr;
  const VgaState* screen_ = nullptr;
  AudioSource* audio_ = nullptr;
};

}  // namespace quill::test
