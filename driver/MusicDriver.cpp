// The driver's six entries and what it holds between them.
#include "driver/MusicDriver.h"

#include <array>

#include "driver/DriverImage.h"
#include "driver/ModuleFile.h"
#include "driver/ModulePlayer.h"
#include "driver/Playback.h"
#include "platform/Pc.h"

namespace quill {

using driver::Entry;

// Turns far calls into actions on one loaded module and one running playback. farCall decodes the
// entry record and hands it on; what init chooses is read only by the next play, so music already
// running keeps its output. The playback refers to the player, so loadModule and close both call
// stop before they let the player go.
MusicDriver::MusicDriver() : self_(std::make_shared<MusicDriver*>(this)) {}

MusicDriver::~MusicDriver() { close(); }

void MusicDriver::farCall(Pc& pc, std::uint8_t* entry, CpuRegisters& registers) {
  const std::optional<driver::EntryCall> call = driver::readEntryCall(entry);
  if (!call) {
    registers.carry = true;
    registers.ax = driver::kDosInvalidFunction;
    return;
  }
  switch (call->entry) {
    case Entry::NoSpeaker: noSpeakerCalled_ = true; break;
    case Entry::Init: init(*call); break;
    case Entry::LoadModule: loadModule(pc, registers); break;
    case Entry::Play: play(pc, *call); break;
    case Entry::Stop: stop(); break;
    case Entry::Close: close(); break;
  }
}

void MusicDriver::init(const driver::EntryCall& call) {
  // Dropped before the check, so an earlier speaker choice cannot survive entry 0.
  speaker_.reset();
  if (noSpeakerCalled_) return;
  std::array<std::uint16_t, driver::kSetupWordCount> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = call.parameters.load(driver::kFirstSetupWord + i);
  speaker_ = driver::decodeSpeakerSetup(words);
}

void MusicDriver::loadModule(Pc& pc, CpuRegisters& registers) {
  stop();
  player_.reset();
  // This code stands when no name can be read at DS:DX.
  std::uint16_t errorCode = driver::kDosFileNotFound;
  if (const std::optional<std::string_view> name = driver::moduleNameAt(registers.dataSegment, registers.dx)) {
    driver::ModuleFile file = driver::readModuleFile(pc, *name);
    errorCode = file.errorCode;
    if (errorCode == 0) {
      player_ = driver::ModulePlayer::load(file.bytes);
      if (!player_) errorCode = driver::kUnreadableModule;
    }
  }
  registers.carry = errorCode != 0;
  registers.ax = errorCode;
  if (player_) releaseAtRunEnd(pc);
}

void MusicDriver::play(Pc& pc, const driver::EntryCall& call) {
  // A second play while the music runs is ignored; it does not restart the module.
  if (!player_ || playback_) return;
  auto playback = std::make_unique<driver::Playback>(*player_, call.settings, call.parameters, speaker_);
  if (!playback->started()) return;
  playback_ = std::move(playback);
  releaseAtRunEnd(pc);
  pc.setDriverAudio(playback_.get());
  audioMachine_ = &pc;
}

void MusicDriver::stop() {
  if (!playback_) return;
  // Returns only once no render is in flight: from here on nothing else
  // touches the player or the parameter block.
  audioMachine_->setDriverAudio(nullptr);
  audioMachine_ = nullptr;
  // Must follow the detaching, or a render still running could write its levels over the zeros.
  playback_->clearLevels();
  playback_.reset();
  // The module stays loaded, so entry 3 can start it again.
  player_->stop();
}

void MusicDriver::close() {
  stop();
  player_.reset();
  noSpeakerCalled_ = false;
  speaker_.reset();
}

void MusicDriver::releaseAtRunEnd(Pc& pc) {
  // One release per machine is enough; the callback clears releaseMachine_, so a later run
  // registers anew.
  if (releaseMachine_ == &pc) return;
  releaseMachine_ = &pc;
  // The weak pointer fails to lock once the driver is destroyed, and the callback then does
  // nothing.
  pc.onRunEnd([self = std::weak_ptr<MusicDriver*>(self_)] {
    if (const std::shared_ptr<MusicDriver*> driver = self.lock()) {
      (*driver)->close();
      (*driver)->releaseMachine_ = nullptr;
    }
  });
}

}  // namespace quill
