// The layout of the programming listing (content/listing.layout): its screens in order, each
// taking the listing's next lines, with the positions of its empty lines and of its
// single-brace lines and the length of its longest line; and for the whole listing the
// number of lines that start with a tab and the widest a line may be.
//
//   screen N lines L empty POSITIONS braces POSITIONS longest W
//   tab-lines N
//   width W
// POSITIONS count from 1 within the screen, written "5,7,16" or "-". '#' starts a comment.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

inline constexpr int kMaxListingScreenLines = 20;  // more would scroll the text screen
inline constexpr int kMaxListingWidth = 79;        // a line reaching column 80 would wrap

struct ListingScreenLayout {
  int fileLine = 0;  // of its "screen N" line in the layout
  int lines = 0;
  std::set<int> empty;   // the screen's empty lines
  std::set<int> braces;  // its lines of a single brace, the only one-character lines
  int longest = 0;
};

struct ListingLayout {
  std::vector<ListingScreenLayout> screens;
  int tabLines = 0;  // lines of the whole listing that start with a tab
  int width = 0;     // no line is longer
};

// Throws SourceError with the layout's line for a malformed line, a screen out of order, a
// position outside its screen or taken twice, a screen longer than kMaxListingScreenLines, a
// width past kMaxListingWidth, a longest line wider than the width, and tab-lines or width
// missing or given twice.
ListingLayout parseListingLayout(std::string_view text);

// "5,7,16", "-" for none.
std::string describePositions(const std::set<int>& positions);

}  // namespace quill::tools
