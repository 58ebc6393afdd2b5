#include "sections/ArticleViewer.h"

#include <algorithm>

#include "content/IssueContent.h"
#include "display/LevelMeters.h"
#include "display/MagazineState.h"
#include "display/Palette.h"
#include "platform/KeyCodes.h"
#include "platform/Pc.h"
#include "sections/ArticleCatalogue.h"

namespace quill {
namespace {

using Step = ArticleStep;

void clearScreen(Pc& pc) {
  pc.setTextColour(0);
  pc.clearConsole();
}

void runStep(Pc& pc, MagazineState& state, int section, Step step) {
  switch (step) {
    case Step::FadeOut:
      readPaletteBlock(pc, state.paletteSnapshot);
      fadePalette(pc, state.paletteSnapshot, true);
      break;
    case Step::Clear: clearScreen(pc); break;
    case Step::MagazinePalette: setPalette(pc, content::magazinePalette); break;
    case Step::Background:
      state.currentBackground = &content::articleBackground;
      showImage(pc, *state.currentBackground);
      break;
    case Step::DrawPage: drawArticlePage(pc, state, section, state.currentPage); break;
    case Step::MenuPicture: showImage(pc, *state.menuPicture); break;
    case Step::FadeIn: fadePalette(pc, state.paletteSnapshot, false); break;
  }
}

void runSteps(Pc& pc, MagazineState& state, int section, std::span<const Step> steps) {
  for (const Step step : steps) runStep(pc, state, section, step);
}

// Turns to page p, kept within the section's pages; the same page is drawn
// again when p lies outside them.
void changePage(Pc& pc, MagazineState& state, int section, int page) {
  // On the last of 4 pages, Down asks for 5 and gets 4; on page 1, Up asks for 0 and gets 1.
  state.currentPage = static_cast<std::int16_t>(std::clamp(page, 1, articlePageCount(section)));
  clearScreen(pc);
  showImage(pc, *state.currentBackground);
  drawArticlePage(pc, state, section, state.currentPage);
}

void handleKey(Pc& pc, MagazineState& state, int section) {
  switch (pc.readKeyCode()) {
    case key::kEsc: state.exitFlag = kLeaving; break;
    case key::kUp: changePage(pc, state, section, state.currentPage - 1); break;
    case key::kDown: changePage(pc, state, section, state.currentPage + 1); break;
    default: break;  // read and ignored
  }
}

}  // namespace

const SectionEntry* articleEntryOf(int section) {
  for (const SectionEntry& entry : content::sections) {
    if (entry.id == section && entry.kind == SectionKind::Article) return &entry;
  }
  return nullptr;
}

void runArticleSection(Pc& pc, MagazineState& state, SoundDriver& driver, int section) {
  // The steps in and out differ from section to section, and show on the screen.
  const SectionEntry* steps = articleEntryOf(section);
  if (!steps) return;
  state.currentPage = 1;
  runSteps(pc, state, section, steps->entry);
  // No wait of its own: the meters are redrawn on every pass.
  for (;;) {
    updateLevelMeters(pc, driver);
    if (pc.keyAvailable()) handleKey(pc, state, section);
    if (state.exitFlag == kLeaving) break;
  }
  runSteps(pc, state, section, steps->leaving);
  state.exitFlag = 0;
}

}  // namespace quill
