// driverLoad on any bytes as QUILLDAT.DAT: it loads the image or stops the run
// with a run-time error. An image it accepts is then driven as the magazine
// drives it (set-up, init, a module that is missing, close, free), so its
// settings and entries are used by the real driver code.
#include <cstdint>
#include <vector>

#include "FuzzHost.h"
#include "driver/MusicDriver.h"
#include "platform/Pc.h"
#include "sound/SoundDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quill::MusicDriver music;  // outlives the machine
  quill::fuzz::FuzzHost host;
  host.memoryFiles().add("QUILLDAT.DAT", std::vector<std::uint8_t>(data, data + size));
  quill::Pc pc(host, {});
  pc.setFarCallTarget(&music);
  pc.run([](quill::Pc& machine) {
    quill::SoundDriver driver;
    quill::driverLoad(machine, driver, "QUILLDAT.DAT");
    quill::driverSetup(machine, driver, 4, 0x1234, 1, 7, 220);
    quill::driverInit(machine, driver);
    (void)quill::driverLoadModule(machine, driver, "Music.mod");
    quill::driverPlay(machine, driver);
    quill::driverStop(machine, driver);
    quill::driverClose(machine, driver);
    quill::driverFree(machine, driver);
  });
  return 0;
}
