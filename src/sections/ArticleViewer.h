// The graphic article viewer: runs one of the seven paged articles over the
// article background, with the level meters moving in its panel, Up and Down
// turning pages and Esc going back to the menu.
#pragma once

#include <span>

namespace quill {

class Pc;
struct MagazineState;
struct SoundDriver;

// What a section does on its way in and out, in the order it does it.
enum class ArticleStep {
  FadeOut,      // snapshot registers 0..63, fade them to black
  Clear,        // text colour 0, clear the console: the screen goes black
  MagazinePalette,  // the magazine palette, all 256 entries at once
  Background,   // the article background becomes the current one and is shown
  DrawPage,     // the current page over it
  MenuPicture,  // the menu picture
  FadeIn,       // registers 0..63 back from black to the snapshot's colours
};

struct ArticleSteps {
  int sectionId = 0;
  std::span<const ArticleStep> entry;
  std::span<const ArticleStep> leaving;
};

// The entry and leaving steps of a graphic section; null for any other.
const ArticleSteps* articleStepsOf(int section);

// Runs a graphic section (1..6, 8) from page 1 until Esc. Returns with the
// menu picture shown, the magazine palette loaded and exitFlag at 0.
void runArticleSection(Pc& pc, MagazineState& state, SoundDriver& driver, int section);

}  // namespace quill
