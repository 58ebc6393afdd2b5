/*
 * Settles the speaker question on the text screen, then brings the music up and hands over to the
 * menu for good. The answers reach the driver before its init, and the module must load before the
 * switch to graphics and the start of play. A failed load ends the program while the text screen
 * can still show the message.
 */
#include "shell/SoundSetup.h"

#include <string_view>

#include "display/MagazineState.h"
#include "platform/Pc.h"
#include "shell/MainMenu.h"
#include "sound/SoundDriver.h"

namespace quill {
namespace {

constexpr std::string_view kSpeakerQuestion = "Are you using a PC Speaker? Y/N?";
constexpr std::string_view kSlowChoice = "A. Slow Computer (286)";
constexpr std::string_view kFastChoice = "B. Faster Computer(386)";
constexpr std::string_view kModuleName = "Music.mod";
constexpr std::string_view kModuleNotFound = "Module Not Found";
constexpr std::string_view kPlaying = "Playing. . .";

constexpr std::uint16_t kSlowTimerDivisor = 75;
constexpr std::uint16_t kFastTimerDivisor = 59;
constexpr std::uint16_t kFullVolume = 64;
constexpr std::uint16_t kRampStepMs = 15;

// An answer is the first character of a typed line; the rest is discarded.
std::uint8_t readAnswer(Pc& pc) {
  // Without the skip that follows, the rest of the line would be read as further answers: after
  // "No", the "o" and the line end.
  const std::uint8_t answer = pc.readChar();
  pc.skipLine();
  return answer;
}

void askSpeakerSpeed(Pc& pc, SoundDriver& driver) {
  pc.writeLine(kSlowChoice);
  pc.writeLine(kFastChoice);
  // A and B differ only in the divisor passed, 75 or 59.
  switch (readAnswer(pc)) {
    case 'A': driverSetup(pc, driver, 4, kSlowTimerDivisor, 1, 7, 220); break;
    case 'B': driverSetup(pc, driver, 4, kFastTimerDivisor, 1, 7, 220); break;
    default: break;
  }
}

void askAboutTheSpeaker(Pc& pc, SoundDriver& driver) {
  pc.writeLine(kSpeakerQuestion);
  // The question is printed once; a refused answer just waits for another line.
  for (;;) {
    switch (readAnswer(pc)) {
      case 'Y': askSpeakerSpeed(pc, driver); return;
      case 'y': return;
      case 'N':
      case 'n': driverNoSpeaker(pc, driver); return;
      default: break;  // not accepted: read the first answer again
    }
  }
}

}  // namespace

void runSoundSetup(Pc& pc, MagazineState& state, SoundDriver& driver) {
  askAboutTheSpeaker(pc, driver);
  driverInit(pc, driver);
  pc.writeLine("");
  driverLoadModule(pc, driver, kModuleName);
  // The test reads the driver's error word, not the load's return value. endProgram does not
  // return, so play starts only after a good load.
  if (driver.driverErrorCode != 0) {
    pc.writeLine(kModuleNotFound);
    pc.endProgram(0);
  }
  pc.writeLine("");
  pc.writeText(kPlaying);
  pc.clearConsole();
  pc.setVideoMode(0x13);
  driverPlay(pc, driver);
  // Both ends are included: 65 steps of 15 ms, about one second from silence to 64.
  for (std::uint16_t volume = 0; volume <= kFullVolume; ++volume) {
    driverSetVolume(pc, driver, volume);
    pc.delayMs(kRampStepMs);
  }
  runMainMenu(pc, state, driver);
}

}  // namespace quill
