/*
 * Serves article pages through a linear search of content::articleSections, on which both the page
 * count and the drawing rely; a section that is not found gives null, a count of 0 and no drawing.
 */
#include "sections/ArticleCatalogue.h"

#include "content/IssueContent.h"
#include "display/MagazineState.h"
#include "platform/Pc.h"

namespace quill {
namespace {

constexpr std::int16_t kLineLeft = 1;
constexpr std::int16_t kSlotHeight = 10;

}  // namespace

const ArticleSection* findArticleSection(int section) {
  for (const ArticleSection& candidate : content::articleSections) {
    if (candidate.sectionId == section) return &candidate;
  }
  return nullptr;
}

int articlePageCount(int section) {
  const ArticleSection* found = findArticleSection(section);
  return found ? static_cast<int>(found->pages.size()) : 0;
}

void drawArticlePage(Pc& pc, MagazineState& state, int section, std::int16_t page) {
  pc.trace().call("drawArticlePage", {section, static_cast<int>(page)});
  const ArticleSection* found = findArticleSection(section);
  if (!found || page < 1 || page > static_cast<int>(found->pages.size())) return;
  // Pages count from 1 and the span from 0, so page 1 is element 0.
  const ArticlePage& lines = found->pages[static_cast<std::size_t>(page - 1)];
  for (int slot = 1; slot <= kPageSlots; ++slot) {
    const auto& line = lines.slots[static_cast<std::size_t>(slot - 1)];
    if (line) {
      // An empty slot still takes up its ten pixel rows: slot 3 goes to y 30 whether or not slot 2
      // holds a line.
      drawText(pc, content::bitmapFont, state.textColours, kLineLeft, static_cast<std::int16_t>(kSlotHeight * slot),
               *line);
    }
  }
}

}  // namespace quill
