// The driver's module loading on any bytes as Music.mod, through the real
// driver image: the magazine's calls load it (or get an error code back), and
// a module that loads is played for a second of audio, levels read as the
// meters read them, then stopped, closed and freed.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzHost.h"
#include "driver/MusicDriver.h"
#include "platform/Pc.h"
#include "sound/SoundDriver.h"

namespace {

// The driver image the build packs next to the magazine.
const std::vector<std::uint8_t>& dataFile() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in(QUILL_DATA_FILE, std::ios::binary);
    std::vector<std::uint8_t> read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (read.empty()) std::abort();
    return read;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quill::MusicDriver music;  // outlives the machine
  quill::fuzz::FuzzHost host;
  host.memoryFiles().add("QUILLDAT.DAT", dataFile());
  host.memoryFiles().add("Music.mod", std::vector<std::uint8_t>(data, data + size));
  quill::Pc pc(host, {});
  pc.setFarCallTarget(&music);
  const int status = pc.run([&host](quill::Pc& machine) {
    quill::SoundDriver driver;
    quill::driverLoad(machine, driver, "QUILLDAT.DAT");
    quill::driverNoSpeaker(machine, driver);  // the sound card, as the reader without a speaker picks
    quill::driverInit(machine, driver);
    if (quill::driverLoadModule(machine, driver, "Music.mod") == 0) {
      quill::driverPlay(machine, driver);
      std::array<std::int16_t, 2 * 1024> frames{};
      for (int buffer = 0; buffer < 43; ++buffer) {
        host.audio().renderAudio(frames.data(), frames.size() / 2);
        for (std::uint16_t channel = 1; channel <= 4; ++channel) (void)quill::driverChannelLevel(driver, channel);
      }
      quill::driverStop(machine, driver);
    }
    quill::driverClose(machine, driver);
    quill::driverFree(machine, driver);
  });
  if (status != 0) std::abort();  // the real image must load whatever the module
  return 0;
}
