// The layout of an issue's graphic articles (content/articles.layout): its sections and,
// for every page, the slots that show text, the length of its longest line and the codes
// outside 32..126 that it holds. The build checks every page against it exactly.
//
//   section ID NAME                       menu number, and the file NAME.txt
//   page N text SLOTS longest L codes C   SLOTS as ranges "1-9,11-14" or "-";
//                                         C as hex codes "09,9C" or "-"
// '#' starts a comment.
#pragma once

#include <bitset>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "issue/ArticlePages.h"

namespace quill::tools {

using SlotSet = std::bitset<kPageSlots>;  // bit i: slot i + 1

// What a page is in the layout's terms.
struct PageShape {
  SlotSet textSlots;             // slots holding a line that is not empty and not only spaces
  int longest = 0;               // characters of the longest line, spaces included
  std::set<std::uint8_t> codes;  // codes outside 32..126
};

struct PageLayout {
  int fileLine = 0;
  PageShape shape;
};

struct SectionLayout {
  int fileLine = 0;
  int sectionId = 0;
  std::string name;
  std::vector<PageLayout> pages;
};

struct ArticleLayout {
  std::vector<SectionLayout> sections;
};

// Throws SourceError with the layout's line for a malformed line, a page out of order, a
// section without pages or used twice, and values that break the general rules: slots past
// kPageSlots, a longest line past kMaxLineChars, a code the PC cannot draw.
ArticleLayout parseArticleLayout(std::string_view text);

PageShape shapeOf(const ArticlePage& page);

// A code a page may hold: a tab, or a code whose PC glyph the text can name.
bool isDrawableCode(std::uint8_t code);

// "1-9,11-14", "-" for none.
std::string describeSlots(const SlotSet& slots);
// "09,9C,A0", "-" for none.
std::string describeCodes(const std::set<std::uint8_t>& codes);

// Where a section's pages differ from its layout, each as "page P: what" (page 0 and no
// prefix for the number of pages), saying what the page has and what the layout wants.
struct LayoutMismatch {
  int page = 0;
  std::string message;
};
std::vector<LayoutMismatch> layoutMismatches(std::span<const ArticlePage> pages, const SectionLayout& layout);

}  // namespace quill::tools
