/*
 * Reads the layout text into sections and pages, and compares an article's pages with it.
 * parseArticleLayout goes line by line: a section line opens a section, and the page lines after
 * it add to that section, so their order matters; the first fault throws. For the check, shapeOf
 * reduces a page's lines to the same PageShape the parser builds, and layoutMismatches compares
 * the two and collects the differences as messages. The describe functions write slots and codes
 * in the layout's own notation, so that a message can be held against the layout line.
 */
#include "core/ArticleLayout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "core/LayoutWords.h"
#include "core/SourceError.h"
#include "core/TextPack.h"
#include "host/Cp437.h"

namespace quill::tools {
namespace {

// The highest section ID the layout may use; IDs start at 1.
constexpr int kMenuSections = 10;

// Gives at least one part and keeps empty ones: "1-3,,7" becomes "1-3", "" and "7", so a stray
// comma reaches the caller's checks and is not silently lost.
std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    parts.push_back(text.substr(start, comma - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

SlotSet parseSlots(const std::string& word, int fileLine) {
  SlotSet slots;
  if (word == "-") {
    return slots;
  }
  // Slots count from 1, so 0 lets the first range begin anywhere.
  int previous = 0;
  for (const std::string& range : splitAtCommas(word)) {
    const std::size_t dash = range.find('-');
    // Without a dash, substr(0, npos) takes the whole range, and a single slot is its own first
    // and last.
    const int first = parseLayoutNumber(range.substr(0, dash), 1, kPageSlots, fileLine, "text");
    const int last =
        dash == std::string::npos ? first : parseLayoutNumber(range.substr(dash + 1), 1, kPageSlots, fileLine, "text");
    // Each range must start after the end of the one before. "1-9,9" fails because 9 <= 9, and
    // "5-3" because it falls; "1-3,4" passes, as neighbouring ranges need not be joined.
    if (first <= previous || last < first) {
      throw SourceError(fileLine, "text: the ranges of '" + word +
                                      "' must rise, each from its "
                                      "first slot to its last");
    }
    for (int slot = first; slot <= last; ++slot) {
      slots.set(static_cast<std::size_t>(slot - 1));
    }
    previous = last;
  }
  return slots;
}

std::set<std::uint8_t> parseCodes(const std::string& word, int fileLine) {
  std::set<std::uint8_t> codes;
  if (word == "-") {
    return codes;
  }
  for (const std::string& hex : splitAtCommas(word)) {
    // With exactly two hex digits assured, stoi below cannot throw and its result fits a byte. It
    // would otherwise accept forms such as a sign.
    if (hex.size() != 2 || hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
      throw SourceError(fileLine, "codes: '" + hex + "' is not a code in two hex digits");
    }
    const auto code = static_cast<std::uint8_t>(std::stoi(hex, nullptr, 16));
    if (code >= 32 && code <= 126) {
      throw SourceError(fileLine, "codes: " + hex +
                                      " is a plain character; the list holds the "
                                      "codes outside 32..126");
    }
    if (!isDrawableCode(code)) {
      throw SourceError(fileLine, "codes: " + hex + " is no character a page can show");
    }
    // The set is sorted, so its last element is the largest code so far. Asking for a larger one
    // also catches duplicates.
    if (!codes.empty() && code <= *codes.rbegin()) {
      throw SourceError(fileLine, "codes: the codes of '" + word + "' must rise");
    }
    codes.insert(code);
  }
  return codes;
}

void readSection(ArticleLayout& layout, const std::vector<std::string>& words, int fileLine) {
  if (words.size() != 3) {
    throw SourceError(fileLine, "write a section as 'section ID NAME'");
  }
  SectionLayout section{fileLine, parseLayoutNumber(words[1], 1, kMenuSections, fileLine, "section"), words[2], {}};
  // The cast matters: islower is undefined for negative values, which a char above 127 can be. The
  // name becomes a file name, so its characters are kept to a narrow set.
  const bool fileName = std::islower(static_cast<unsigned char>(section.name[0])) &&
                        section.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
  if (!fileName) {
    throw SourceError(fileLine, "section " + words[1] + ": its name '" + section.name +
                                    "' takes lower-case letters, digits and '-', a letter first");
  }
  // ID and name must each be unique on their own; sharing either one with an earlier section is a
  // fault.
  for (const SectionLayout& other : layout.sections) {
    if (other.sectionId == section.sectionId || other.name == section.name) {
      throw SourceError(fileLine, "section " + words[1] + " " + section.name +
                                      ": the layout has that section already, on line " +
                                      std::to_string(other.fileLine));
    }
  }
  layout.sections.push_back(std::move(section));
}

void readPage(ArticleLayout& layout, const std::vector<std::string>& words, int fileLine) {
  if (layout.sections.empty()) {
    throw SourceError(fileLine, "a page before the first section");
  }
  // The keywords are checked at fixed places, so SLOTS and CODES must each be a single word
  // without spaces.
  if (words.size() != 8 || words[2] != "text" || words[4] != "longest" || words[6] != "codes") {
    throw SourceError(fileLine, "write a page as 'page N text SLOTS longest L codes CODES'");
  }
  std::vector<PageLayout>& pages = layout.sections.back().pages;
  // Pages belong to the section opened last, and the numbering starts again at 1 in each section.
  const int due = static_cast<int>(pages.size()) + 1;
  if (parseLayoutNumber(words[1], 1, 999, fileLine, "page") != due) {
    throw SourceError(fileLine, "page " + words[1] + " where page " + std::to_string(due) +
                                    " is due; pages are numbered 1, 2, 3, ... in order");
  }
  // Braces evaluate from left to right, so of several bad values on a line the slots are reported
  // first, then the length, then the codes. The page is added only if all three are valid.
  pages.push_back(PageLayout{fileLine, PageShape{parseSlots(words[3], fileLine),
                                                 parseLayoutNumber(words[5], 0, kMaxLineChars, fileLine, "longest"),
                                                 parseCodes(words[7], fileLine)}});
}

// Called when a section is complete, that is at the next section line or at the end of the text.
// The fault is placed on the section's own line, not where the reader has got to.
void expectPages(const SectionLayout& section) {
  if (section.pages.empty()) {
    throw SourceError(section.fileLine, "section " + section.name + " has no pages");
  }
}

// "; 9C first in slot 4, A0 first in slot 6" for the codes the page holds beyond the layout's.
std::string whereCodesAre(const ArticlePage& page, const std::set<std::uint8_t>& wanted) {
  std::string out;
  // Codes already reported, so that each is named only at its first slot.
  std::set<std::uint8_t> told;
  for (std::size_t i = 0; i < page.slots.size(); ++i) {
    for (char c : page.slots[i].value_or(std::string_view())) {
      const auto code = static_cast<std::uint8_t>(c);
      if ((code < 32 || code > 126) && !wanted.count(code) && told.insert(code).second) {
        out += (out.empty() ? "; " : ", ") + describeCodes({code}) + " first in slot " + std::to_string(i + 1);
      }
    }
  }
  return out;
}

// The slot of the page's first line of that many characters.
int slotOfLength(const ArticlePage& page, int length) {
  // Counts slots from 1; 0 means that no line has this length. The caller passes the page's own
  // longest length, and the first slot wins when several lines share it.
  for (std::size_t i = 0; i < page.slots.size(); ++i) {
    if (page.slots[i] && static_cast<int>(page.slots[i]->size()) == length) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

}  // namespace

ArticleLayout parseArticleLayout(std::string_view text) {
  ArticleLayout layout;
  int fileLine = 0;
  for (std::string_view line : splitTextLines(text)) {
    // Counted before blank lines and comments are skipped, so that messages give the true line of
    // the file.
    ++fileLine;
    const std::vector<std::string> words = layoutWords(line);
    if (words.empty()) {
      continue;
    }
    if (words[0] == "section") {
      if (!layout.sections.empty()) {
        expectPages(layout.sections.back());
      }
      readSection(layout, words, fileLine);
    } else if (words[0] == "page") {
      readPage(layout, words, fileLine);
    } else {
      throw SourceError(fileLine, "'" + words[0] +
                                      "' is no entry; the layout holds 'section' and "
                                      "'page' lines");
    }
  }
  if (layout.sections.empty()) {
    throw SourceError(0, "the layout names no section");
  }
  // No section line follows the last section to trigger its check, so it is made here.
  expectPages(layout.sections.back());
  return layout;
}

bool isDrawableCode(std::uint8_t code) {
  // A code passes if its glyph's Unicode character converts back to the same code. If it came back
  // as another code, text could not name it. Tab is accepted apart from this test, and 0 is ruled
  // out.
  return code == '\t' || (code != 0 && unicodeToPc(pcGlyphToUnicode(code)) == code);
}

PageShape shapeOf(const ArticlePage& page) {
  PageShape shape;
  for (std::size_t i = 0; i < page.slots.size(); ++i) {
    // A slot without a line adds nothing, not even to the longest length.
    if (!page.slots[i]) {
      continue;
    }
    const std::string_view line = *page.slots[i];
    // Only spaces make a line textless here; a tab counts as text. A line of three spaces leaves
    // its bit clear but still gives a longest length of 3.
    shape.textSlots[i] = line.find_first_not_of(' ') != std::string_view::npos;
    shape.longest = std::max(shape.longest, static_cast<int>(line.size()));
    for (char c : line) {
      const auto code = static_cast<std::uint8_t>(c);
      if (code < 32 || code > 126) {
        shape.codes.insert(code);
      }
    }
  }
  return shape;
}

// Writes each run of set slots once, as parseSlots reads them. With slots 1, 2, 3 and 5 set, the
// first run ends at 3 and gives "1-3", then 5 is added, for "1-3,5".
std::string describeSlots(const SlotSet& slots) {
  std::string out;
  for (int slot = 1; slot <= kPageSlots; ++slot) {
    if (!slots[static_cast<std::size_t>(slot - 1)]) {
      continue;
    }
    int last = slot;
    // Bit number last belongs to slot last + 1, so this looks one slot ahead; the bound keeps it
    // inside the set.
    while (last < kPageSlots && slots[static_cast<std::size_t>(last)]) {
      ++last;
    }
    out += (out.empty() ? "" : ",") + std::to_string(slot);
    if (last > slot) {
      out += "-" + std::to_string(last);
    }
    // Continues after the run; otherwise its remaining slots would be written again.
    slot = last;
  }
  return out.empty() ? "-" : out;
}

std::string describeCodes(const std::set<std::uint8_t>& codes) {
  std::string out;
  for (std::uint8_t code : codes) {
    // Two hex digits and the terminator fit, as a byte never needs more digits.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", code);
    out += (out.empty() ? "" : ",") + std::string(hex);
  }
  return out.empty() ? "-" : out;
}

std::vector<LayoutMismatch> layoutMismatches(std::span<const ArticlePage> pages, const SectionLayout& layout) {
  std::vector<LayoutMismatch> mismatches;
  if (pages.size() != layout.pages.size()) {
    mismatches.push_back({0, "the file has " + std::to_string(pages.size()) + " page" + (pages.size() == 1 ? "" : "s") +
                                 " but the layout has " + std::to_string(layout.pages.size())});
  }
  // Compares only the pages both sides have; a surplus on either side is covered by the message
  // about the number. The three tests are independent, so one page can give up to three messages.
  for (std::size_t i = 0; i < std::min(pages.size(), layout.pages.size()); ++i) {
    const int page = static_cast<int>(i) + 1;
    const std::string name = "page " + std::to_string(page) + ": ";
    const PageShape shape = shapeOf(pages[i]);
    const PageShape& wanted = layout.pages[i].shape;
    if (shape.textSlots != wanted.textSlots) {
      mismatches.push_back({page, name + "slots with text " + describeSlots(shape.textSlots) + " but the layout has " +
                                      describeSlots(wanted.textSlots)});
    }
    if (shape.longest != wanted.longest) {
      // An empty or textless page with length 0 has no line worth pointing to, so the slot is left
      // out.
      const std::string slot =
          shape.longest == 0 ? "" : " (slot " + std::to_string(slotOfLength(pages[i], shape.longest)) + ")";
      mismatches.push_back({page, name + "longest line " + std::to_string(shape.longest) + " characters" + slot +
                                      " but the layout has " + std::to_string(wanted.longest)});
    }
    if (shape.codes != wanted.codes) {
      // The slots are given only for codes the page has beyond the layout; codes it lacks show by
      // comparing the two lists.
      mismatches.push_back({page, name + "codes outside 32..126 " + describeCodes(shape.codes) +
                                      " but the layout has " + describeCodes(wanted.codes) +
                                      whereCodesAre(pages[i], wanted.codes)});
    }
  }
  return mismatches;
}

}  // namespace quill::tools
