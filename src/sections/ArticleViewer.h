// The graphic article viewer: runs one of the seven paged articles over the
// article background, with the level meters moving in its panel, Up and Down
// turning pages and Esc going back to the menu.
#pragma once

#include "issue/SectionTable.h"

namespace quill {

class Pc;
struct MagazineState;
struct SoundDriver;

// The section table's entry of a graphic section, with its steps in and out;
// null for any other section.
const SectionEntry* articleEntryOf(int section);

// Runs a graphic section (an article of the table) from page 1 until Esc. Returns with the
// menu picture shown, the magazine palette loaded and exitFlag at 0.
void runArticleSection(Pc& pc, MagazineState& state, SoundDriver& driver, int section);

}  // namespace quill
