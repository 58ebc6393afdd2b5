/*
 * Runs the menu as an endless loop of draw, wait, key and mouse, left only when the program ends.
 * One menu state is shared by all four steps: keys change the arrow's row, each draw shifts its
 * column, and mouse calls overwrite the button and position words. Enter, Space and clicks meet in
 * one dispatcher, which runs the chosen section to its end before the loop goes on.
 */
#include "shell/MainMenu.h"

#include <array>

#include "content/IssueContent.h"
#include "display/MagazineState.h"
#include "display/Palette.h"
#include "platform/KeyCodes.h"
#include "platform/Pc.h"
#include "sections/ArticleViewer.h"
#include "sections/TextSections.h"
#include "shell/Farewell.h"
#include "shell/MenuArrow.h"
#include "sound/SoundDriver.h"

namespace quill {
namespace {

// This wait also sets the arrow's pace, as a pass moves it at most one column.
constexpr std::uint16_t kMousePassMs = 10;
constexpr std::int16_t kRowStep = 20;
constexpr std::int16_t kTopRow = 2;
constexpr std::int16_t kBottomRow = 182;

enum MouseFunction : std::uint16_t { kMouseReset = 0, kMouseShow = 1, kMouseRead = 3 };

void callMouse(Pc& pc, MenuState& menu, std::uint16_t function) {
  menu.mouseFunction = function;
  pc.mouseCall(menu.mouseFunction, menu.mouseButtons, menu.mouseX, menu.mouseY);
}

[[noreturn]] void quickExit(Pc& pc, SoundDriver& driver) {
  // The free comes last: stop and close do nothing once no driver is loaded.
  driverStop(pc, driver);
  driverClose(pc, driver);
  driverFree(pc, driver);
  pc.endProgram(0);
}

void handleKey(Pc& pc, MagazineState& state, SoundDriver& driver, MenuState& menu) {
  switch (pc.readKeyCode()) {
    case key::kEsc: runFarewell(pc, driver);
    case key::kUp:
      // Rows stay on the grid 2, 22 ... 182, which the equality tests below and the row-to-section
      // sum rely on. The full repaint wipes the old arrow, which the next draw, 20 rows off, would
      // leave standing.
      menu.menuCursorRow = static_cast<std::int16_t>(menu.menuCursorRow - kRowStep);
      showImage(pc, *state.menuPicture);
      break;
    case key::kDown:
      menu.menuCursorRow = static_cast<std::int16_t>(menu.menuCursorRow + kRowStep);
      showImage(pc, *state.menuPicture);
      break;
    case 'P':
    case 'p':
    case 'C':
    case 'c': quickExit(pc, driver);
    case key::kEnter:
    case key::kSpace: openSection(pc, state, driver, sectionOfArrowRow(menu.menuCursorRow)); break;
    default: break;  // Left, Right and every other key do nothing
  }
  // Down from 182 gives 202 and wraps to 2; Up from 2 gives -18 and wraps to 182.
  if (menu.menuCursorRow == kBottomRow + kRowStep) menu.menuCursorRow = kTopRow;
  if (menu.menuCursorRow == kTopRow - kRowStep) menu.menuCursorRow = kBottomRow;
}

void pollMouse(Pc& pc, MagazineState& state, SoundDriver& driver, MenuState& menu) {
  callMouse(pc, menu, kMouseRead);
  if ((menu.mouseButtons & 1) == 0) return;
  callMouse(pc, menu, kMouseRead);
  // Every zone tests the position of this read, even after an earlier zone's
  // section has come back. The thresholds lie just left of the buttons.
  const std::uint16_t x = menu.mouseX;
  // x and y are copies because the calls inside the loop can overwrite the menu's position words.
  const std::uint16_t y = menu.mouseY;
  for (const SectionEntry& section : content::sections) {
    const MouseZone& zone = section.zone;
    // A click left of a zone skips its show call too; one above or below it does not.
    if (x < zone.xFrom) continue;
    if (y >= zone.yFrom && y <= zone.yTo) {
      if (zone.before == ZoneCall::Reset) callMouse(pc, menu, kMouseReset);
      if (zone.before == ZoneCall::Read) callMouse(pc, menu, kMouseRead);
      openSection(pc, state, driver, section.id);
    }
    if (zone.showAfterX) callMouse(pc, menu, kMouseShow);
  }
}

}  // namespace

// From 142 the arrow steps to 143, turns and is back at 142 in the same call, so it is drawn there
// twice and never at 143. From 131 it goes to 130, and the next call turns it back to 131. The
// start at 125 lies outside this swing and is passed once.
void moveArrow(MenuState& menu) {
  if (menu.arrowColumn == 130) menu.arrowDirection = ArrowDirection::Right;
  if (menu.arrowDirection == ArrowDirection::Right) ++menu.arrowColumn;
  if (menu.arrowColumn == 143) menu.arrowDirection = ArrowDirection::Left;
  if (menu.arrowDirection == ArrowDirection::Left) --menu.arrowColumn;
}

void drawMenuCursor(Pc& pc, MenuState& menu) {
  for (int row = 0; row < kArrowRowsDrawn; ++row) {
    const int y = menu.menuCursorRow - 1 + row;
    if (y >= 200) continue;
    for (int column = 0; column < kArrowWidth; ++column) {
      putPixel(pc, static_cast<std::int16_t>(menu.arrowColumn + column), static_cast<std::int16_t>(y),
               kCursorSprite[static_cast<std::size_t>(row * kArrowWidth + column)]);
    }
  }
  moveArrow(menu);
}

void openSection(Pc& pc, MagazineState& state, SoundDriver& driver, int section) {
  pc.trace().call("openSection", {section});
  for (const SectionEntry& entry : content::sections) {
    // An id without an entry opens nothing.
    if (entry.id != section) continue;
    switch (entry.kind) {
      case SectionKind::Reviews: runReviewScreens(pc, state); break;
      case SectionKind::Listing: runProgrammingListing(pc, state); break;
      case SectionKind::Greetings: runGreetings(pc, state, driver); break;
      case SectionKind::Article: runArticleSection(pc, state, driver, section); break;
    }
  }
}

void runMainMenu(Pc& pc, MagazineState& state, SoundDriver& driver) {
  MenuState menu;
  pc.setVideoMode(0x13);
  setPalette(pc, content::magazinePalette);
  menu.arrowDirection = ArrowDirection::Right;
  // Must be set before the first showImage, which dereferences it, as the arrow keys do later.
  state.menuPicture = &content::menuPicture;
  menu.mouseX = 0;
  menu.mouseY = 0;
  menu.menuCursorRow = kTopRow;
  menu.arrowColumn = 125;
  pc.setConsoleDirectWrite(false);
  showImage(pc, *state.menuPicture);
  callMouse(pc, menu, kMouseShow);
  for (;;) {
    drawMenuCursor(pc, menu);
    pc.delayMs(kMousePassMs);
    if (pc.keyAvailable()) handleKey(pc, state, driver, menu);
    pollMouse(pc, state, driver, menu);
  }
}

}  // namespace quill
