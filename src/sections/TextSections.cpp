#include "sections/TextSections.h"

#include <array>
#include <cstddef>

#include "content/IssueContent.h"
#include "display/Crunch.h"
#include "display/LevelMeters.h"
#include "display/MagazineState.h"
#include "display/Palette.h"
#include "platform/KeyCodes.h"
#include "platform/Pc.h"

namespace quill {
namespace {

constexpr std::uint8_t kTextMode = 0x03;
constexpr std::uint8_t kGraphicsMode = 0x13;
constexpr std::uint16_t kPauseStepMs = 100;
constexpr std::uint8_t kWhite = 15;

// The greetings lines in order, each with the console colour set before it,
// or 0 where the line keeps the colour of the one before.
struct GreetingLine {
  const std::string_view* text;
  std::uint8_t colour;
};
constexpr std::array<GreetingLine, 14> kGreetings = {{
    {&content::greetingLine1, 0},
    {&content::greetingLine2, 0},
    {&content::greetingLine3, 25},
    {&content::greetingLine4, 26},
    {&content::greetingLine5, 27},
    {&content::greetingLine6, 28},
    {&content::greetingLine7, 29},
    {&content::greetingLine8, 30},
    {&content::greetingLine9, 31},
    {&content::greetingLine10, 0},
    {&content::greetingLine11, 29},
    {&content::greetingLine12, 0},
    {&content::greetingLine13, 28},
    {&content::greetingLine14, 0},
}};

// Waits in 100 ms steps, the first always taken, until a key is there, then
// takes that one key whole (an extended key with its second code).
void keyPause(Pc& pc) {
  do {
    pc.delayMs(kPauseStepMs);
  } while (!pc.keyAvailable());
  pc.readKeyCode();
}

void fadeOut(Pc& pc, MagazineState& state) {
  readPaletteBlock(pc, state.paletteSnapshot);
  fadePalette(pc, state.paletteSnapshot, true);
}

// The graphics screen blanked, the console left writing in white.
void blankForConsole(Pc& pc) {
  pc.setTextColour(0);
  pc.clearConsole();
  pc.setTextColour(kWhite);
}

// Back to the menu's mode, palette and picture.
void restoreMenu(Pc& pc, MagazineState& state) {
  pc.setVideoMode(kGraphicsMode);
  setPalette(pc, content::magazinePalette);
  showImage(pc, *state.menuPicture);
}

}  // namespace

void runReviewScreens(Pc& pc, MagazineState& state) {
  fadeOut(pc, state);
  pc.setVideoMode(kTextMode);
  for (std::size_t i = 0; i < content::reviewScreens.size(); ++i) {
    uncrunchScreen(pc, content::reviewScreens[i], 0);
    keyPause(pc);
    if (i + 1 < content::reviewScreens.size()) pc.clearConsole();
  }
  restoreMenu(pc, state);
  state.exitFlag = 0;
  fadePalette(pc, state.paletteSnapshot, false);
}

void runProgrammingListing(Pc& pc, MagazineState& state) {
  readPaletteBlock(pc, state.paletteSnapshot);
  blankForConsole(pc);
  pc.setVideoMode(kTextMode);
  for (const ListingScreen& screen : content::listingScreens) {
    for (const std::string_view line : screen.lines) pc.writeLine(line);
    keyPause(pc);
    pc.clearConsole();
  }
  restoreMenu(pc, state);
  fadePalette(pc, state.paletteSnapshot, false);
  state.exitFlag = 0;
}

void runGreetings(Pc& pc, MagazineState& state, SoundDriver& driver) {
  fadeOut(pc, state);
  blankForConsole(pc);
  // The fade leaves entries 0..63 black, and with them the white lines and the
  // meters; the palette comes back at once so that the whole screen shows.
  setPalette(pc, content::magazinePalette);
  for (const GreetingLine& line : kGreetings) {
    if (line.colour != 0) pc.setTextColour(line.colour);
    pc.writeLine(*line.text);
  }
  // No wait of its own: the meters are redrawn on every pass.
  for (;;) {
    updateLevelMeters(pc, driver);
    if (pc.keyAvailable() && pc.readKeyCode() == key::kEsc) state.exitFlag = kLeaving;
    if (state.exitFlag == kLeaving) break;
  }
  pc.setVideoMode(kGraphicsMode);
  fadePalette(pc, state.paletteSnapshot, false);
  setPalette(pc, content::magazinePalette);
  showImage(pc, *state.menuPicture);
  state.exitFlag = 0;
}

}  // namespace quill
