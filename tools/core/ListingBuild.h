// The build of the programming listing: the listing read as PC bytes (code page 437, tabs
// kept) and checked against its layout, every fault as "file:line: what".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ListingLayout.h"
#include "core/SourceError.h"

namespace quill::tools {

// Where the listing's lines (PC bytes) break the layout or the rules every line keeps: a line
// wider than the layout's width, a control code other than the tab, a tab after the
// indentation (the PC would show its ring in mid-line), an empty line or a one-character line
// off the layout's positions or missing from them, a screen's longest line, the number of
// lines starting with a tab, and the number of lines against the screens'. Each fault carries
// the line of the listing it is on (0 for the listing as a whole), in line order.
std::vector<SourceError> listingMismatches(std::span<const std::string_view> lines, const ListingLayout& layout);

struct ListingBuild {
  std::vector<std::vector<std::string>> screens;  // the lines of each screen, when no problems
  std::vector<std::string> problems;              // "file:line: what", in line order
};

// Reads the listing's UTF-8 text (characters above 127 as the PC shows them) and checks it.
ListingBuild buildListing(const ListingLayout& layout, const std::string& path, std::string_view fileBytes);

}  // namespace quill::tools
