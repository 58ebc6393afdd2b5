// The sections as content/sections.table writes them (its comment says the format),
// checked whole: every entry has the lines its kind needs, so that a section cannot be left
// half described. The build turns the table into the program's constant table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "issue/SectionTable.h"

namespace quill::tools {

inline constexpr int kMenuButtons = 10;  // the menu picture has room for no more

enum class TourOpening { Key, Mouse };

struct SectionSpec {
  int fileLine = 0;  // of its "section" line
  int id = 0;
  SectionKind kind = SectionKind::Article;
  std::string name;
  std::string label;
  MouseZone zone{};
  std::vector<ArticleStep> entry;
  std::vector<ArticleStep> leaving;
  TourOpening tour = TourOpening::Key;
};

// Throws SourceError with the table's line for a malformed or unknown line, a section out of
// order or named twice, a table of other than kMenuButtons sections, and an entry without a line its kind needs (zone
// and tour always; enter and leave for an article, with the background shown and the page drawn on the way in and the
// menu picture on the way out) or with one it must not have.
std::vector<SectionSpec> parseSectionTable(std::string_view text);

// "article", "reviews", ...
std::string_view kindName(SectionKind kind);

// The C++ source of the table as the program's `sections` (content/IssueContent.h).
std::string sectionTableCpp(const std::vector<SectionSpec>& sections, const std::string& includeHeader,
                            const std::string& namespaceName);

}  // namespace quill::tools
