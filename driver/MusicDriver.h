// The music driver: the code behind the six entries of the driver image that
// the magazine loads from QUILLDAT.DAT.
//
// The app installs one MusicDriver per run as the machine's runner for loaded
// code (pc.setFarCallTarget); a far call to an entry record of a driver image
// runs that entry here:
//   0 driverNoSpeaker   select the sound card
//   1 driverInit        choose the output: the card after entry 0, the PC
//                       speaker when the set-up words describe one, else the
//                       card; takes nothing that would need giving back
//   2 driverLoadModule  DS:DX = NUL-terminated file name; reads the file
//                       through DOS and loads it; carry set and AX = error
//                       code on failure, with nothing kept
//   3 driverPlay        starts the music looped forever and attaches it to the
//                       machine's audio; from then on it plays by itself
//   4 driverStop        stops the music; synchronous, safe in any state
//   5 driverClose       stops and gives back the module and the player
// The machine's end of the run releases whatever is still held. The driver
// never creates a thread: the host pulls the audio. What the set-up words and
// settings mean is written down in driver/README.md.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "driver/SpeakerSetup.h"
#include "platform/FarCall.h"

namespace quill {

namespace driver {
struct EntryCall;
class ModulePlayer;
class Playback;
}  // namespace driver

class MusicDriver final : public FarCallTarget {
 public:
  MusicDriver();
  ~MusicDriver();
  MusicDriver(const MusicDriver&) = delete;
  MusicDriver& operator=(const MusicDriver&) = delete;

  void farCall(Pc& pc, std::uint8_t* entry, CpuRegisters& registers) override;

  // What the driver holds right now.
  bool holdsModule() const { return player_ != nullptr; }
  bool playing() const { return playback_ != nullptr; }

 private:
  void init(const driver::EntryCall& call);
  void loadModule(Pc& pc, CpuRegisters& registers);
  void play(Pc& pc, const driver::EntryCall& call);
  void stop();
  void close();
  // Makes sure the machine gives everything back when its run ends.
  void releaseAtRunEnd(Pc& pc);

  bool noSpeakerCalled_ = false;
  std::optional<driver::SpeakerSetup> speaker_;  // chosen by entry 1; none: the card
  std::unique_ptr<driver::ModulePlayer> player_;
  std::unique_ptr<driver::Playback> playback_;
  Pc* audioMachine_ = nullptr;          // the machine playback_ is attached to
  Pc* releaseMachine_ = nullptr;        // the machine holding our run-end release
  std::shared_ptr<MusicDriver*> self_;  // lets a release outlive the driver safely
};

}  // namespace quill
