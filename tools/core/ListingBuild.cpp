/*
 * Turns the listing's text into PC bytes, checks it against the layout and cuts it into screens.
 * buildListing converts line by line, then hands views of the converted lines to
 * listingMismatches, which checks each line alone, then the totals, then screen by screen. Faults
 * are gathered rather than thrown, so one run reports them together, sorted by line. The screens
 * are filled only when there is no fault at all.
 */
#include "core/ListingBuild.h"

#include <algorithm>
#include <cstdio>

#include "core/TextPack.h"
#include "core/ToolFiles.h"

namespace quill::tools {
namespace {

// Two upper-case hex digits: 7 gives "07" and 127 gives "7F".
std::string hexCode(unsigned char code) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", code);
  return text;
}

// The rules every line keeps, wherever it stands.
void checkLine(std::string_view line, int number, int width, std::vector<SourceError>& faults) {
  if (static_cast<int>(line.size()) > width) {
    faults.emplace_back(number, "the line has " + std::to_string(line.size()) +
                                    " characters; the layout allows at most " + std::to_string(width));
  }
  // The index of the first character that is no tab. A line of tabs alone gives npos, which no
  // index exceeds, so its tabs all count as indentation. In "\t\tx\ty" it is 2, and the tab at
  // index 3 is reported as column 4.
  const std::size_t indentation = line.find_first_not_of('\t');
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto code = static_cast<unsigned char>(line[i]);
    const std::string column = "column " + std::to_string(i + 1) + ": ";
    if (code == '\t' && i > indentation) {
      // Codes above 127 are no fault here, as they are printable characters in the PC's code page.
      faults.emplace_back(number, column +
                                      "a tab after the indentation, which the PC shows as "
                                      "a ring in mid-line");
    } else if ((code < 32 && code != '\t') || code == 127) {
      faults.emplace_back(number,
                          column + "control code " + hexCode(code) + "; a line holds no control code but the tab");
    }
  }
}

bool isBrace(std::string_view line) { return line == "{" || line == "}"; }

// One screen's empty lines, brace lines and longest line against its layout; first is the
// listing's line number of the screen's first line.
void checkScreen(std::span<const std::string_view> lines, int screen, int first, const ListingScreenLayout& layout,
                 std::vector<SourceError>& faults) {
  const std::string name = "screen " + std::to_string(screen);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int position = static_cast<int>(i) + 1;
    const int number = first + static_cast<int>(i);
    const std::string where = name + ", line " + std::to_string(position) + ": ";
    const std::string_view line = lines[i];
    const bool wantsEmpty = layout.empty.count(position) != 0;
    const bool wantsBrace = layout.braces.count(position) != 0;
    if (line.empty() && !wantsEmpty) {
      faults.emplace_back(number, where +
                                      "an empty line, but the layout has the screen's "
                                      "empty lines at " +
                                      describePositions(layout.empty));
    } else if (!line.empty() && wantsEmpty) {
      faults.emplace_back(number, where + "the layout has an empty line here");
    }
    // Tested apart from the empty lines, so one line can give two faults: an empty line where the
    // layout wants a brace is reported by both tests.
    if (line.size() == 1 && !wantsBrace) {
      faults.emplace_back(number, where +
                                      "a one-character line, but the layout has the "
                                      "screen's single braces at " +
                                      describePositions(layout.braces));
    } else if (wantsBrace && !isBrace(line)) {
      faults.emplace_back(number, where + "the layout has a single brace here");
    }
    // Strictly longer, so among equal lines the first is the one the fault points to.
    if (line.size() > lines[longest].size()) {
      longest = i;
    }
  }
  if (static_cast<int>(lines[longest].size()) != layout.longest) {
    faults.emplace_back(first + static_cast<int>(longest),
                        name + ": the longest line has " + std::to_string(lines[longest].size()) +
                            " characters but the layout has " + std::to_string(layout.longest));
  }
}

}  // namespace

std::vector<SourceError> listingMismatches(std::span<const std::string_view> lines, const ListingLayout& layout) {
  std::vector<SourceError> faults;
  int tabLines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    checkLine(lines[i], static_cast<int>(i) + 1, layout.width, faults);
    // The comparison adds 1 or 0; the empty test comes first because front() needs a character.
    tabLines += !lines[i].empty() && lines[i].front() == '\t';
  }
  if (tabLines != layout.tabLines) {
    faults.emplace_back(0, std::to_string(tabLines) +
                               " lines start with a tab but the layout "
                               "has " +
                               std::to_string(layout.tabLines));
  }
  std::size_t screenLines = 0;
  for (const ListingScreenLayout& screen : layout.screens) {
    screenLines += static_cast<std::size_t>(screen.lines);
  }
  // With a wrong total the screens' borders would be shifted and subspan could run past the end,
  // so the screens are checked only when the totals agree.
  if (lines.size() != screenLines) {
    faults.emplace_back(0, "the listing has " + std::to_string(lines.size()) + " lines but the layout's screens take " +
                               std::to_string(screenLines));
  } else {
    std::size_t first = 0;
    for (std::size_t s = 0; s < layout.screens.size(); ++s) {
      const auto count = static_cast<std::size_t>(layout.screens[s].lines);
      checkScreen(lines.subspan(first, count), static_cast<int>(s) + 1, static_cast<int>(first) + 1, layout.screens[s],
                  faults);
      first += count;
    }
  }
  std::stable_sort(faults.begin(), faults.end(),
                   [](const SourceError& a, const SourceError& b) { return a.line() < b.line(); });
  return faults;
}

ListingBuild buildListing(const ListingLayout& layout, const std::string& path, std::string_view fileBytes) {
  std::vector<SourceError> faults;
  std::vector<std::string> lines;
  for (std::string_view text : splitTextLines(fileBytes)) {
    PcLine converted = convertUtf8Line(text, false);
    for (const LineFault& bad : converted.faults) {
      // The line is not yet in `lines`, so its number is the size plus 1.
      faults.emplace_back(static_cast<int>(lines.size()) + 1, "column " + std::to_string(bad.column) + ": " + bad.what);
    }
    lines.push_back(std::move(converted.pcBytes));
  }
  // The views point into `lines`, which must not change while they are in use; they are made only
  // after the last push_back, since growing the vector would move the strings.
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  for (SourceError& fault : listingMismatches(views, layout)) {
    faults.push_back(std::move(fault));
  }
  // Two lists follow each other here, so they are sorted again as one; on the same line,
  // conversion faults stay before layout faults.
  std::stable_sort(faults.begin(), faults.end(),
                   [](const SourceError& a, const SourceError& b) { return a.line() < b.line(); });
  ListingBuild build;
  for (const SourceError& fault : faults) {
    build.problems.push_back(describeAt(path, fault.line(), fault.what()));
  }
  if (build.problems.empty()) {
    // No problems means that the screens' line counts add up to lines.size(), so `next` cannot
    // pass the end.
    auto next = lines.begin();
    for (const ListingScreenLayout& screen : layout.screens) {
      build.screens.emplace_back(next, next + screen.lines);
      next += screen.lines;
    }
  }
  return build;
}

}  // namespace quill::tools
