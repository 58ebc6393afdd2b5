/*
 * Finds places in an article's pages that read badly on screen and returns them as faults with
 * their source lines. For each page turn, pageTurnSplits takes the last word of one page and the
 * first word of the next, and splitKind judges the pair by simple rules on capitals, digits and a
 * word list. tabsRunIntoText looks at each line alone for a tab with text directly behind it.
 * Neither changes the text.
 */
#include "core/PageTurns.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace quill::tools {
namespace {

// Words that open a phrase: a page that ends on one leaves its phrase hanging.
constexpr std::string_view kPhraseOpeners[] = {
    "a",    "an",   "the",   "of",    "to",   "by", "in",   "on",  "at",    "for", "from",  "with", "into",
    "onto", "over", "under", "about", "than", "my", "your", "our", "their", "its", "every", "each"};

// Searches from the bottom, passing over empty slots and lines of blanks. The pointer leads into
// the page and holds only while the page is unchanged; null means the page has no text.
const ArticleLine* lastTextLine(const ArticleTextPage& page) {
  for (auto slot = page.slots.rbegin(); slot != page.slots.rend(); ++slot) {
    if (*slot && slot->value().utf8.find_first_not_of(" \t") != std::string::npos) {
      return &slot->value();
    }
  }
  return nullptr;
}

const ArticleLine* firstTextLine(const ArticleTextPage& page) {
  for (const auto& slot : page.slots) {
    if (slot && slot->utf8.find_first_not_of(" \t") != std::string::npos) {
      return &slot.value();
    }
  }
  return nullptr;
}

// The line must hold a character other than a blank, which lastTextLine ensures. In "the old " end
// is 6 and start is 3, so 3 characters from index 4 give "old".
std::string_view lastWord(std::string_view line) {
  const std::size_t end = line.find_last_not_of(" \t");
  const std::size_t start = line.find_last_of(" \t", end);
  return line.substr(start == std::string_view::npos ? 0 : start + 1,
                     end - (start == std::string_view::npos ? 0 : start + 1) + 1);
}

// On a line of blanks start would be npos and substr would throw; firstTextLine returns no such
// line.
std::string_view firstWord(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  const std::size_t end = line.find_first_of(" \t", start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string_view withoutOpeningQuotes(std::string_view word) {
  while (!word.empty() && (word.front() == '"' || word.front() == '(' || word.front() == '\'')) {
    word.remove_prefix(1);
  }
  return word;
}

// The cast matters here and below: the <cctype> functions are undefined for negative values, which
// a plain char can give for bytes above 127.
bool startsUpper(std::string_view word) {
  return !word.empty() && std::isupper(static_cast<unsigned char>(word.front()));
}
bool startsLower(std::string_view word) {
  return !word.empty() && std::islower(static_cast<unsigned char>(word.front()));
}
// Points and commas count as part of the number, so "3.5" and "1,000" pass.
bool isNumber(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ',';
  });
}

std::string lowerCase(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower;
}

// What the turn from `before` to `after` splits, or nothing when it splits nothing.
std::string splitKind(std::string_view before, std::string_view after) {
  // Punctuation or a hyphen at the end is taken as a natural break, so such a pair is never
  // reported.
  if (before.empty() || std::string_view(".,;:!?)\"-").find(before.back()) != std::string_view::npos) {
    return {};
  }
  const std::string_view bare = withoutOpeningQuotes(before);
  const std::string_view next = withoutOpeningQuotes(after);
  // Tested first, so "The / Moon" is called a name although "the" also opens a phrase.
  if (startsUpper(bare) && startsUpper(next)) {
    return "a name";
  }
  if (isNumber(bare) && startsLower(next)) {
    return "a number and its unit";
  }
  const std::string lower = lowerCase(bare);
  // More than two characters, so that something stands before the "'s", as in "reader's / letter".
  const bool possessive = lower.size() > 2 && lower.compare(lower.size() - 2, 2, "'s") == 0;
  if (possessive ||
      std::find(std::begin(kPhraseOpeners), std::end(kPhraseOpeners), lower) != std::end(kPhraseOpeners)) {
    return "a phrase";
  }
  return {};
}

}  // namespace

std::vector<SourceError> pageTurnSplits(const ArticleText& text) {
  std::vector<SourceError> faults;
  // Written as i + 1 < size because size - 1 would wrap for an article without pages.
  for (std::size_t i = 0; i + 1 < text.pages.size(); ++i) {
    const ArticleLine* end = lastTextLine(text.pages[i]);
    const ArticleLine* start = firstTextLine(text.pages[i + 1]);
    // A page without text is not bridged: the turns before and after it are both skipped.
    if (end == nullptr || start == nullptr) {
      continue;
    }
    const std::string_view before = lastWord(end->utf8);
    const std::string_view after = firstWord(start->utf8);
    const std::string kind = splitKind(before, after);
    if (!kind.empty()) {
      // The fault lies on the line that ends the earlier page, and the page number is that page's,
      // counted from 1.
      faults.emplace_back(end->fileLine, "page " + std::to_string(i + 1) + ": the page turn splits " + kind + ": \"" +
                                             std::string(before) + " / " + std::string(after) +
                                             "\"; move the words onto one page");
    }
  }
  return faults;
}

std::vector<SourceError> tabsRunIntoText(const ArticleText& text) {
  std::vector<SourceError> faults;
  for (std::size_t page = 0; page < text.pages.size(); ++page) {
    for (const auto& slot : text.pages[page].slots) {
      if (!slot) {
        continue;
      }
      const std::string& line = slot->utf8;
      for (std::size_t at = line.find('\t'); at != std::string::npos; at = line.find('\t', at + 1)) {
        // A tab at the line's end or before another blank is no fault. In "\t\tx" only the second
        // tab is reported.
        if (at + 1 < line.size() && line[at + 1] != ' ' && line[at + 1] != '\t') {
          faults.emplace_back(slot->fileLine, "page " + std::to_string(page + 1) + ", column " +
                                                  std::to_string(at + 2) +
                                                  ": a tab shows as a ring; put a space after it "
                                                  "so that it stands apart from the text");
        }
      }
    }
  }
  return faults;
}

}  // namespace quill::tools
