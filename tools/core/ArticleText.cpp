/*
 * Reads an article's markup into pages of slots, keeping the text of a slot together with its PC
 * bytes. parseArticleText feeds a PageReader line by line and then calls finish, which closes the
 * last page and hands over the result. Faults are collected and reading goes on, so that one run
 * reports them together. The last page in the list is the current one, and messages take their
 * page and slot numbers from that list and from the count of slots listed. articlePageOf then
 * gives the view of a page that the layout code works on.
 */
#include "core/ArticleText.h"

#include <algorithm>

#include "core/TextPack.h"

namespace quill::tools {
namespace {

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// "page N" with N digits, spaces around it allowed; nothing for any other line.
std::optional<int> pageStartNumber(std::string_view line) {
  if (line.substr(0, 4) != "page") {
    return std::nullopt;
  }
  std::string_view rest = line.substr(4);
  const std::size_t first = rest.find_first_not_of(" \t");
  // Rejects "page" alone and words that merely begin with it: in "pages 3" the rest starts with
  // 's', so first is 0.
  if (first == 0 || first == std::string_view::npos) {
    return std::nullopt;
  }
  rest = rest.substr(first, rest.find_last_not_of(" \t") + 1 - first);
  // Three digits at most also keep stoi from overflowing. "page 1000" is therefore no page start
  // and gets the message about how to write one.
  if (rest.size() > 3 || rest.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(rest));
}

class PageReader {
 public:
  void readLine(std::string_view line, int fileLine) {
    // Blank lines go first, so front() below always has a character. They are no slots: an empty
    // slot needs '~' or a bare '|'. Markup must start in the first column, as an indented '|' or
    // '#' is reported.
    if (isBlank(line) || line.front() == '#') {
      return;
    }
    if (line.front() == '|' || line.front() == '~') {
      readSlot(line, fileLine);
    } else if (const std::optional<int> number = pageStartNumber(line)) {
      readPageStart(*number, fileLine);
    } else if (line.substr(0, 4) == "page") {
      fault(fileLine, "write a page start as 'page N', N its number");
    } else {
      fault(fileLine, "the line is no markup: it starts with none of '#', 'page N', '|', '~'");
    }
  }

  ArticleText finish() {
    closePage();
    // closePage reports a surplus line only when the page ends, after faults from later lines may
    // have been added. The stable sort restores line order and keeps the order within a line.
    std::stable_sort(text_.problems.begin(), text_.problems.end(),
                     [](const SourceError& a, const SourceError& b) { return a.line() < b.line(); });
    return std::move(text_);
  }

 private:
  std::string where() const {
    return text_.pages.empty() ? std::string() : "page " + std::to_string(pageNumber()) + ": ";
  }
  std::string whereSlot() const {
    // Holds only while a slot is being read, before listed_ is raised for it.
    return "page " + std::to_string(pageNumber()) + ", slot " + std::to_string(listed_ + 1) + ": ";
  }
  int pageNumber() const { return static_cast<int>(text_.pages.size()); }
  void fault(int fileLine, const std::string& what) { text_.problems.emplace_back(fileLine, where() + what); }

  void closePage() {
    if (listed_ > kPageSlots) {
      text_.problems.emplace_back(firstExtraLine_, "page " + std::to_string(pageNumber()) + ": a page holds at most " +
                                                       std::to_string(kPageSlots) + " lines (this one lists " +
                                                       std::to_string(listed_) + ")");
    }
    listed_ = 0;
  }

  void readPageStart(int number, int fileLine) {
    closePage();
    // The number due follows from the pages read, not from the numbers written. A wrong number is
    // reported but the page is still added, so after "page 1" and "page 3" the next one due is 3.
    const int due = pageNumber() + 1;
    if (number != due) {
      // Added directly, since fault() would put the previous page's number in front.
      text_.problems.emplace_back(fileLine, "page " + std::to_string(number) + " where page " + std::to_string(due) +
                                                " is due; pages are numbered 1, 2, 3, ... in order");
    }
    text_.pages.push_back(ArticleTextPage{fileLine, {}});
  }

  void readSlot(std::string_view line, int fileLine) {
    if (text_.pages.empty()) {
      fault(fileLine, "a slot before the first 'page N'");
      return;
    }
    // Reported, but the line still counts as a slot and stays empty, so that the slots after it
    // keep their places.
    if (line.front() == '~' && line != "~") {
      text_.problems.emplace_back(fileLine, whereSlot() +
                                                "'~' (an empty slot) stands alone on its line; "
                                                "a slot with text starts with '|'");
    }
    // True for just one line of a page, the first one too many; closePage places its message
    // there.
    if (listed_ == kPageSlots) {
      firstExtraLine_ = fileLine;
    }
    // Surplus lines are only counted, their text is not checked. A '~' stores nothing, which keeps
    // an empty slot distinct from '|' with empty text.
    if (listed_ < kPageSlots && line.front() == '|') {
      text_.pages.back().slots[static_cast<std::size_t>(listed_)] =
          ArticleLine{fileLine, std::string(line.substr(1)), slotBytes(line.substr(1), fileLine)};
    }
    ++listed_;
  }

  // The PC bytes of a slot's text; columns in messages count from the bar, as an editor does.
  std::string slotBytes(std::string_view text, int fileLine) {
    PcLine converted = convertUtf8Line(text, false);
    for (const LineFault& bad : converted.faults) {
      text_.problems.emplace_back(fileLine, whereSlot() + "column " + std::to_string(bad.column + 1) + ": " + bad.what);
    }
    // Measured in PC bytes, one per character, not in UTF-8 bytes. A line that is too long is
    // reported and kept at full length.
    if (converted.pcBytes.size() > static_cast<std::size_t>(kMaxLineChars)) {
      text_.problems.emplace_back(fileLine, whereSlot() + "a line holds at most " + std::to_string(kMaxLineChars) +
                                                " characters (this one " + std::to_string(converted.pcBytes.size()) +
                                                ")");
    }
    return std::move(converted.pcBytes);
  }

  ArticleText text_;
  int listed_ = 0;  // slots the current page has listed so far, past kPageSlots included
  // Has a meaning only while listed_ is above kPageSlots.
  int firstExtraLine_ = 0;
};

}  // namespace

ArticleText parseArticleText(std::string_view fileBytes) {
  PageReader reader;
  int fileLine = 0;
  for (std::string_view line : splitTextLines(fileBytes)) {
    reader.readLine(line, ++fileLine);
  }
  return reader.finish();
}

// The view's lines refer to the bytes held by the page and are no copies, so the page must outlive
// the view and stay unchanged.
ArticlePage articlePageOf(const ArticleTextPage& page) {
  ArticlePage view;
  for (std::size_t i = 0; i < page.slots.size(); ++i) {
    if (page.slots[i]) {
      view.slots[i] = page.slots[i]->pcBytes;
    }
  }
  return view;
}

}  // namespace quill::tools
