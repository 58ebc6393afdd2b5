/*
 * Plays the opening in a fixed order and hands over to runSoundSetup, which does not return.
 * driverLoad comes first, so a driver file that cannot be used stops the program before the screen
 * is touched. The one palette snapshot serves both fades, so it has to be read before the first.
 */
#include "shell/Startup.h"

#include <string_view>

#include "content/IssueContent.h"
#include "display/Crunch.h"
#include "display/MagazineState.h"
#include "display/Palette.h"
#include "platform/Pc.h"
#include "shell/SoundSetup.h"
#include "sound/SoundDriver.h"

namespace quill {
namespace {

constexpr std::string_view kCapsLockAnnouncement = "Hey...watch your CAPS lock key go ON.";
constexpr std::string_view kCapsLockDone = "PRETTY NEATO EH! :)";
constexpr std::string_view kOnwards = "Anyways...";

constexpr std::string_view kDataFileName = "QUILLDAT.DAT";
constexpr std::uint8_t kCapsLockMask = 0x40;
constexpr std::uint16_t kTitlePauseMs = 3000;
constexpr std::uint16_t kCapsLockPauseMs = 2000;

}  // namespace

void runStartup(Pc& pc, MagazineState& state, SoundDriver& driver) {
  driverLoad(pc, driver, kDataFileName);
  readPaletteBlock(pc, state.paletteSnapshot);
  fadePalette(pc, state.paletteSnapshot, true);
  pc.clearConsole();
  // Drawn while the colours are faded out, so the title comes up with the fade below.
  uncrunchScreen(pc, content::titleScreen, 0);
  fadePalette(pc, state.paletteSnapshot, false);
  pc.delayMs(kTitlePauseMs);
  pc.setTextColour(15);
  pc.writeLine(content::welcomeLine1);
  pc.writeLine(content::welcomeLine2);
  pc.writeLine(kCapsLockAnnouncement);
  pc.gotoCell(1, 20);
  pc.delayMs(kCapsLockPauseMs);
  pc.setKeyboardFlag(kCapsLockMask, true);
  pc.writeLine(kCapsLockDone);
  pc.writeLine(kOnwards);
  runSoundSetup(pc, state, driver);
}

}  // namespace quill
