// One graphic section's article file (content/articles/NAME.txt): UTF-8 text of pages and
// their slots, read into PC bytes (code page 437).
//
//   # a comment           a line starting with '#'; blank lines are ignored too, anywhere
//   page 1                starts page 1; pages follow as 1, 2, 3, ...
//   |TEXT                 the next slot holds TEXT exactly: leading and trailing spaces and
//                         tabs kept, a tab as code 9
//   |                     the next slot holds an empty line
//   ~                     the next slot is empty: no line at all
//
// A page lists its slots from slot 1, at most kPageSlots; those after the last one listed are
// empty. Characters above 127 are written as the characters the PC shows for them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SourceError.h"
#include "issue/ArticlePages.h"

namespace quill::tools {

struct ArticleLine {
  int fileLine = 0;
  std::string utf8;  // as written, after the bar
  std::string pcBytes;
};

struct ArticleTextPage {
  int fileLine = 0;  // of its "page N"
  std::array<std::optional<ArticleLine>, kPageSlots> slots;
};

struct ArticleText {
  std::vector<ArticleTextPage> pages;  // page 1 first
  std::vector<SourceError> problems;   // in the file's line order, "page P, slot S: what"
};

// Reads the whole file, collecting every fault rather than stopping at the first: a slot past
// the last, a line over kMaxLineChars characters, a character the PC cannot show, a control
// character other than the tab, bad UTF-8, a page out of order, a slot before the first page,
// a line that is no markup. A faulty line is still read as far as it can be (a refused
// character held as '?', a page out of order taken as the next one, slots past the last
// dropped), so the pages keep their shape for the layout check.
ArticleText parseArticleText(std::string_view fileBytes);

// The page as the program's table holds it, viewing the page's own strings.
ArticlePage articlePageOf(const ArticleTextPage& page);

}  // namespace quill::tools
