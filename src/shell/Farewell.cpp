#include "shell/Farewell.h"

#include <initializer_list>
#include <string_view>

#include "content/IssueContent.h"
#include "platform/Pc.h"
#include "sound/SoundDriver.h"

namespace quill {
namespace {

constexpr std::string_view kFadingLine = "FADING DA'TUNES...!";
constexpr std::uint8_t kDarkGrey = 8, kLightGrey = 7, kWhite = 15;
constexpr std::uint16_t kGroupWaitMs = 200;
constexpr std::uint16_t kMiddleGroupWaitMs = 150;
constexpr std::uint16_t kMusicFadeStepMs = 40;

void writeLines(Pc& pc, std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) pc.writeLine(line);
}

// A group of lines written three times in the same place, dark grey to white.
void fadeInGroup(Pc& pc, int row, std::initializer_list<std::string_view> lines) {
  for (const std::uint8_t colour : {kDarkGrey, kLightGrey, kWhite}) {
    if (colour != kDarkGrey) pc.gotoCell(1, row);
    pc.setTextColour(colour);
    writeLines(pc, lines);
    pc.delayMs(kGroupWaitMs);
  }
}

}  // namespace

void runFarewell(Pc& pc, SoundDriver& driver) {
  pc.setVideoMode(3);
  pc.clearConsole();
  fadeInGroup(pc, 1, {content::farewellLine1});

  // The middle group moves the cursor back before its second wait, and
  // writes its white lines where the cursor stands.
  pc.gotoCell(1, 2);
  pc.setTextColour(kDarkGrey);
  writeLines(pc, {content::farewellLine2, content::farewellLine3});
  pc.delayMs(kMiddleGroupWaitMs);
  pc.gotoCell(1, 2);
  pc.setTextColour(kLightGrey);
  writeLines(pc, {content::farewellLine2, content::farewellLine3});
  pc.gotoCell(1, 2);
  pc.delayMs(kMiddleGroupWaitMs);
  pc.setTextColour(kWhite);
  writeLines(pc, {content::farewellLine2, content::farewellLine3});
  pc.delayMs(kMiddleGroupWaitMs);

  // The last group: its white write has no wait behind it.
  for (const std::uint8_t colour : {kDarkGrey, kLightGrey, kWhite}) {
    pc.gotoCell(1, 4);
    pc.setTextColour(colour);
    pc.writeLine(content::farewellLine4);
    if (colour != kWhite) pc.delayMs(kGroupWaitMs);
  }
  writeLines(pc, {content::farewellLine5, content::farewellLine6, kFadingLine});
  pc.delayMs(kGroupWaitMs);

  for (int volume = 64; volume >= 0; --volume) {
    driverSetVolume(pc, driver, static_cast<std::uint16_t>(volume));
    pc.delayMs(kMusicFadeStepMs);
  }
  driverStop(pc, driver);
  driverClose(pc, driver);
  driverFree(pc, driver);
  pc.endProgram(0);
}

}  // namespace quill
