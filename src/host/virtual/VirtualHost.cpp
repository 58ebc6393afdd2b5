/*
 * Runs a machine on a virtual clock, feeding it scripted input and collecting its audio and screen
 * snaps. The wait and poll calls end in advanceTo, which repeatedly takes the earlier of the next
 * script line and the next key repeat, sets the clock to its time and delivers it. setClock also
 * pulls the audio up to the new time, so sound and input stay in step. attach must come before any
 * input is delivered, and HostStop ends a run that reaches past its limit.
 */
#include "host/virtual/VirtualHost.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "host/PcKeys.h"

namespace quill {
namespace {

constexpr std::size_t kAudioChunkFrames = 1024;

// The sample of the audio stream that plays at timeUs.
std::uint64_t audioFrameAt(std::uint64_t timeUs) {
  // Computed from the absolute time rather than from each step, so rounding does not add up over
  // many small moves.
  return timeUs * static_cast<std::uint64_t>(kAudioRateHz) / 1'000'000;
}

}  // namespace

// answerTyping_ reads the member settings_, since the parameter has been moved from by then. This
// relies on settings_ being declared before it in the class.
VirtualHost::VirtualHost(ReplayScript script, HostFiles& files, SnapTaker takeSnap, Settings settings)
    : script_(std::move(script)),
      files_(files),
      takeSnap_(std::move(takeSnap)),
      settings_(std::move(settings)),
      answerTyping_(settings_.soundAnswer) {}

// Only addresses are kept, so all three objects must live until detach.
void VirtualHost::attach(MachineInput& input, const VgaState& screen, AudioSource& audio) {
  input_ = &input;
  screen_ = &screen;
  audioSource_ = &audio;
}

void VirtualHost::detach() {
  input_ = nullptr;
  screen_ = nullptr;
  audioSource_ = nullptr;
}

// A deadline already past becomes the present, so the clock does not go back, but events due now
// are still delivered.
void VirtualHost::waitUntil(std::uint64_t deadlineUs) { runClockTo(std::max(deadlineUs, nowUs_)); }

void VirtualHost::poll(bool /*foundInput*/) { runClockTo(nowUs_ + kPollCostUs); }

void VirtualHost::pumpInput() { advanceTo(nowUs_); }

void VirtualHost::waitForInput() {
  // Input that is already due comes first; the answer key is tried, and used up, only when there
  // was none.
  bool delivered = advanceTo(nowUs_) || typeAnswerKey();
  while (!delivered) {
    const std::optional<std::uint64_t> dueUs = nextEventUs();
    // With nothing left to come within the limit the wait could not end, so the run stops here.
    if (!dueUs || *dueUs > settings_.untilUs) stopAtTimeLimit();
    setClock(*dueUs);
    delivered = advanceTo(nowUs_);
  }
}

bool VirtualHost::typeAnswerKey() {
  const std::optional<PcKey> key = answerTyping_.nextKey();
  if (!key) return false;
  pressKey(*key);
  releaseKey(*key);
  return true;
}

void VirtualHost::programEnded(int /*status*/) {
  // From here on nextEventUs reports nothing, so a later clock move delivers neither script lines
  // nor repeats.
  ended_ = true;
  for (; nextCommand_ < script_.commands.size(); ++nextCommand_) {
    const ScriptCommand& command = script_.commands[nextCommand_];
    if (command.kind != ScriptCommand::Kind::Snap || screen_ == nullptr) continue;
    if (command.timeUs > settings_.untilUs) {
      snapsPastTimeLimit_.push_back(command.snapName);
    } else {
      // The snap gets its scripted time, not the time at which the program ended.
      takeSnap_(command.snapName, *screen_, command.timeUs);
    }
  }
}

void VirtualHost::runClockTo(std::uint64_t targetUs) {
  if (targetUs > settings_.untilUs) stopAtTimeLimit();
  advanceTo(targetUs);
}

void VirtualHost::stopAtTimeLimit() {
  // Events and audio up to the limit are still delivered before the throw.
  advanceTo(std::max(settings_.untilUs, nowUs_));
  throw HostStop{kTimeLimitStatus};
}

bool VirtualHost::advanceTo(std::uint64_t targetUs) {
  bool deliveredInput = false;
  for (;;) {
    const std::optional<std::uint64_t> dueUs = nextEventUs();
    if (!dueUs || *dueUs > targetUs) break;
    // The clock moves before the delivery, so the event sees its own time and the audio before it
    // has been rendered.
    setClock(*dueUs);
    // The call stands first in the expression so that it still runs once deliveredInput is true.
    deliveredInput = deliverNextEvent() || deliveredInput;
  }
  setClock(targetUs);
  return deliveredInput;
}

std::optional<std::uint64_t> VirtualHost::nextEventUs() const {
  if (ended_) return std::nullopt;
  std::optional<std::uint64_t> dueUs = typematic_.nextRepeatUs();
  if (nextCommand_ < script_.commands.size()) {
    const std::uint64_t commandUs = script_.commands[nextCommand_].timeUs;
    if (!dueUs || commandUs < *dueUs) dueUs = commandUs;
  }
  return dueUs;
}

bool VirtualHost::deliverNextEvent() {
  const std::optional<std::uint64_t> repeatUs = typematic_.nextRepeatUs();
  // On a tie the script line goes first: a keyup at 4200 ms is delivered ahead of a repeat due at
  // 4200 ms.
  const bool commandFirst =
      nextCommand_ < script_.commands.size() && (!repeatUs || script_.commands[nextCommand_].timeUs <= *repeatUs);
  if (!commandFirst) {
    input().keyboardEvent(typematic_.repeatingKey(), true);
    typematic_.repeatDelivered();
    return true;
  }
  const ScriptCommand& command = script_.commands[nextCommand_++];
  deliverCommand(command);
  return command.kind != ScriptCommand::Kind::Snap;
}

void VirtualHost::deliverCommand(const ScriptCommand& command) {
  using Kind = ScriptCommand::Kind;
  switch (command.kind) {
    case Kind::Key: typeKey(command.key); break;
    case Kind::KeyDown: pressKey(command.key.key); break;
    case Kind::KeyUp: releaseKey(command.key.key); break;
    case Kind::Mouse: input().mouseMoved(command.mouseX, command.mouseY); break;
    case Kind::ButtonDown: input().mouseButtons(1); break;
    case Kind::ButtonUp: input().mouseButtons(0); break;
    case Kind::Snap:
      if (screen_ != nullptr) takeSnap_(command.snapName, *screen_, nowUs_);
      break;
    case Kind::Break: typeKey(ScriptKey{kKeyPause, false, true, false}); break;
    case Kind::Close: input().closeRequested(); break;
  }
}

// Presses the modifiers that are not held already, then the key, and lets go
// in the reverse order.
void VirtualHost::typeKey(const ScriptKey& key) {
  std::vector<PcKey> modifiersPressed;
  const std::pair<bool, PcKey> modifiers[] = {{key.shift, kKeyLeftShift}, {key.ctrl, kKeyCtrl}, {key.alt, kKeyAlt}};
  for (const auto& [wanted, modifier] : modifiers) {
    // A modifier the script already holds is left alone; pressing it here would also release it
    // below and end that hold.
    if (wanted && !isHeld(modifier)) {
      pressKey(modifier);
      modifiersPressed.push_back(modifier);
    }
  }
  pressKey(key.key);
  releaseKey(key.key);
  for (auto it = modifiersPressed.rbegin(); it != modifiersPressed.rend(); ++it) {
    releaseKey(*it);
  }
}

void VirtualHost::pressKey(PcKey key) {
  input().keyboardEvent(key, true);
  typematic_.press(key, nowUs_);
  held_.push_back(key);
}

void VirtualHost::releaseKey(PcKey key) {
  input().keyboardEvent(key, false);
  typematic_.release(key);
  const auto it = std::find(held_.begin(), held_.end(), key);
  if (it != held_.end()) held_.erase(it);
}

bool VirtualHost::isHeld(PcKey key) const { return std::find(held_.begin(), held_.end(), key) != held_.end(); }

void VirtualHost::setClock(std::uint64_t timeUs) {
  nowUs_ = timeUs;
  // framesPulled_ stays put without a source, so the first clock move after attach catches up on
  // the frames missed.
  if (audioSource_ == nullptr) return;
  const std::uint64_t targetFrames = audioFrameAt(timeUs);
  while (framesPulled_ < targetFrames) {
    const auto frames =
        static_cast<std::size_t>(std::min<std::uint64_t>(targetFrames - framesPulled_, kAudioChunkFrames));
    // Two samples a frame, cleared so that each chunk starts from silence.
    audioChunk_.assign(frames * 2, 0);
    audioSource_->renderAudio(audioChunk_.data(), frames);
    if (settings_.recordAudio) settings_.recordAudio(audioChunk_.data(), frames);
    framesPulled_ += frames;
  }
}

MachineInput& VirtualHost::input() {
  if (input_ == nullptr) throw std::logic_error("virtual host used before attach");
  return *input_;
}

}  // namespace quill
