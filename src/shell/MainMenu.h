// The main menu: the menu picture with its ten buttons, the bobbing arrow,
// the keys and the mouse zones that open the sections, the quick exit and Esc
// to the farewell.
#pragma once

#include <cstdint>

namespace quill {

class Pc;
struct MagazineState;
struct SoundDriver;

enum class ArrowDirection { Right, Left };

// The menu's own state; it persists while sections run.
struct MenuState {
  std::int16_t menuCursorRow = 2;
  std::int16_t arrowColumn = 125;
  ArrowDirection arrowDirection = ArrowDirection::Right;
  // The four values the mouse calls pass and get back.
  std::uint16_t mouseFunction = 0, mouseButtons = 0, mouseX = 0, mouseY = 0;
};

// The arrow row of section k (1..10) and the section of an arrow row.
constexpr std::int16_t arrowRowOfSection(int section) { return static_cast<std::int16_t>(2 + 20 * (section - 1)); }
constexpr int sectionOfArrowRow(std::int16_t row) { return (row - 2) / 20 + 1; }

// The arrow's move after each draw: turns at columns 130 and 143.
void moveArrow(MenuState& menu);

// Draws the arrow at (arrowColumn, menuCursorRow - 1) and moves it a step.
void drawMenuCursor(Pc& pc, MenuState& menu);

// Runs section 1..10 and returns when the reader leaves it.
void openSection(Pc& pc, MagazineState& state, SoundDriver& driver, int section);

[[noreturn]] void runMainMenu(Pc& pc, MagazineState& state, SoundDriver& driver);

}  // namespace quill
