// The program-wide state the menu and the sections share, created once per run.
#pragma once

#include <cstdint>

#include "display/BitmapFont.h"
#include "issue/Pictures.h"

namespace quill {

// exitFlag while a section is being left.
inline constexpr std::int16_t kLeaving = 2000;

struct MagazineState {
  std::int16_t currentPage = 1;
  std::int16_t exitFlag = 0;  // kLeaving while a section is being left
  const FullScreenImage* currentBackground = nullptr;
  const FullScreenImage* menuPicture = nullptr;
  // Filled before every fade-out, handed to the fade-in that follows.
  PaletteSnapshot paletteSnapshot;
  // The article font's colour cycle.
  TextColourCycle textColours;
};

}  // namespace quill
