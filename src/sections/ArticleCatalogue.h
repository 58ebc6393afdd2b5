// The page catalogue of the graphic articles: finding a section's pages and
// drawing one page of text onto the article background.
#pragma once

#include <cstdint>

namespace quill {

struct ArticleSection;
class Pc;
struct MagazineState;

// The section's pages in the catalogue, or null for a section without pages.
const ArticleSection* findArticleSection(int section);

// The number of pages of a section; 0 for one without pages.
int articlePageCount(int section);

// Draws the lines of one page in slot order, slot k's line at (1, 10 k); a
// section or page that does not exist draws nothing. Does not clear the
// screen or draw the background.
void drawArticlePage(Pc& pc, MagazineState& state, int section, std::int16_t page);

}  // namespace quill
