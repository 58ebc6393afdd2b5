/*
 * Reads the listing's layout line by line into a ListingLayout and stops at the first error with
 * an exception. parseListingLayout picks the reader by a line's first word: readScreen adds a
 * screen, readTotal sets one of the two totals. Checks that need the whole file, such as each
 * screen's longest line against the width, wait until the last line is read, so the totals may
 * stand before or after the screens.
 */
#include "core/ListingLayout.h"

#include <sstream>

#include "core/LayoutWords.h"
#include "core/SourceError.h"
#include "core/TextPack.h"

namespace quill::tools {
namespace {

// "5,7,16" or "-", each position within the screen's lines, rising.
std::set<int> parsePositions(const std::string& word, int lines, int fileLine, const std::string& what) {
  std::set<int> positions;
  if (word == "-") {
    return positions;
  }
  std::istringstream in(word);
  for (std::string part; std::getline(in, part, ',');) {
    // An empty part, as in "5,,7", is no number and throws here.
    const int position = parseLayoutNumber(part, 1, lines, fileLine, what);
    // The set is sorted, so rbegin is the last position read. "5,5" and "7,5" both fail, which
    // also rules out duplicates.
    if (!positions.empty() && position <= *positions.rbegin()) {
      throw SourceError(fileLine, what + ": the positions of '" + word + "' must rise");
    }
    positions.insert(position);
  }
  return positions;
}

void readScreen(ListingLayout& layout, const std::vector<std::string>& words, int fileLine) {
  // words[0] is already known to be "screen". Positions are one word, so a blank after a comma
  // makes more than 10 words and fails.
  if (words.size() != 10 || words[2] != "lines" || words[4] != "empty" || words[6] != "braces" ||
      words[8] != "longest") {
    throw SourceError(fileLine,
                      "write a screen as 'screen N lines L empty POSITIONS braces "
                      "POSITIONS longest W'");
  }
  // Screens already read plus one: after two screens only "screen 3" is accepted.
  const int due = static_cast<int>(layout.screens.size()) + 1;
  if (parseLayoutNumber(words[1], 1, 99, fileLine, "screen") != due) {
    throw SourceError(fileLine, "screen " + words[1] + " where screen " + std::to_string(due) +
                                    " is due; screens are numbered 1, 2, 3, ... in order");
  }
  ListingScreenLayout screen;
  screen.fileLine = fileLine;
  // Read before the positions, which may not exceed it.
  screen.lines = parseLayoutNumber(words[3], 1, kMaxListingScreenLines, fileLine, "lines");
  screen.empty = parsePositions(words[5], screen.lines, fileLine, "empty");
  screen.braces = parsePositions(words[7], screen.lines, fileLine, "braces");
  screen.longest = parseLayoutNumber(words[9], 1, kMaxListingWidth, fileLine, "longest");
  for (int position : screen.braces) {
    if (screen.empty.count(position)) {
      throw SourceError(fileLine, "line " + std::to_string(position) + " cannot be both empty and a brace");
    }
  }
  layout.screens.push_back(std::move(screen));
}

// tab-lines N or width W, each given once.
void readTotal(int& value, const std::vector<std::string>& words, int fileLine, int high) {
  if (words.size() != 2) {
    throw SourceError(fileLine, "write it as '" + words[0] + " N'");
  }
  // 0 stands for not yet given. The lower bound of 1 below keeps a given total from ever being 0,
  // so this test and the one for missing entries both hold.
  if (value != 0) {
    throw SourceError(fileLine, words[0] + " is given twice");
  }
  value = parseLayoutNumber(words[1], 1, high, fileLine, words[0]);
}

}  // namespace

ListingLayout parseListingLayout(std::string_view text) {
  ListingLayout layout;
  int fileLine = 0;
  for (std::string_view line : splitTextLines(text)) {
    ++fileLine;
    const std::vector<std::string> words = layoutWords(line);
    // Blank and comment lines are skipped but still counted, so the line numbers in errors match
    // the file.
    if (words.empty()) {
      continue;
    }
    if (words[0] == "screen") {
      readScreen(layout, words, fileLine);
    } else if (words[0] == "tab-lines") {
      readTotal(layout.tabLines, words, fileLine, 9999);
    } else if (words[0] == "width") {
      readTotal(layout.width, words, fileLine, kMaxListingWidth);
    } else {
      throw SourceError(fileLine, "'" + words[0] +
                                      "' is no entry; the layout holds 'screen', "
                                      "'tab-lines' and 'width' lines");
    }
  }
  if (layout.screens.empty() || layout.tabLines == 0 || layout.width == 0) {
    throw SourceError(0, "the layout needs its screens, 'tab-lines N' and 'width W'");
  }
  for (std::size_t i = 0; i < layout.screens.size(); ++i) {
    const ListingScreenLayout& screen = layout.screens[i];
    if (screen.longest > layout.width) {
      throw SourceError(screen.fileLine, "screen " + std::to_string(i + 1) + ": longest " +
                                             std::to_string(screen.longest) + " is wider than " + "the width " +
                                             std::to_string(layout.width));
    }
  }
  return layout;
}

// Writes positions the way parsePositions reads them; the set yields them rising, so {16, 5, 7}
// gives "5,7,16".
std::string describePositions(const std::set<int>& positions) {
  std::string out;
  for (int position : positions) {
    out += (out.empty() ? "" : ",") + std::to_string(position);
  }
  return out.empty() ? "-" : out;
}

}  // namespace quill::tools
