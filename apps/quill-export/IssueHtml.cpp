#include "quill-export/IssueHtml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "content/IssueContent.h"
#include "host/Cp437.h"
#include "quill-export/IssueExport.h"

namespace quill {
namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
// A line indented this far is centred on the screen: a title of its own.
constexpr std::size_t kCentredIndent = 4;

// The VGA's sixteen text colours.
constexpr std::array<const char*, 16> kTextColours = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                                      "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                                      "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The sections as the menu lists them, by their numbers there.
constexpr int kReviewScreensSection = 7;
constexpr int kListingSection = 9;
constexpr int kGreetingsSection = 10;

std::string escapeHtml(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

// "scene-report" as a heading: "Scene report".
std::string headingOf(std::string_view name) {
  std::string heading(name);
  for (char& c : heading) c = c == '-' ? ' ' : c;
  if (!heading.empty()) heading[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(heading[0])));
  return heading;
}

// Builds the blocks of running text line by line, as the pages set them out:
// an empty line ends a paragraph; a line indented by a tab or by
// kCentredIndent spaces or more starts a paragraph when the next line runs
// on from it, else it is a centred line of its own (a title, a signature); a
// line indented less starts a paragraph; "--- NAME ---" is a subheading; a
// line that starts with "* " starts an item (items next to each other make
// one list); any other line goes on the block before, after a space. A page
// turn leaves an anchor where the next page's text starts, inside the block
// it runs on in.
class RunningText {
 public:
  void line(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    std::string_view words = first == std::string_view::npos ? std::string_view() : text.substr(first);
    words = words.substr(0, words.find_last_not_of(" \t") + 1);
    if (indented_) {
      const bool runsOn = !words.empty() && first == 0 && !isSubheading(words) && words.rfind("* ", 0) != 0;
      if (runsOn) {
        open(Block::Paragraph);
        add(*indented_, false);
      } else {
        wholeBlock(Block::Centred, *indented_, false);
      }
      indented_.reset();
    }
    if (words.empty()) return close();
    if (text[0] == '\t' || first >= kCentredIndent) {
      close();
      indented_ = std::string(words);
      return;
    }
    if (isSubheading(words)) {
      words.remove_prefix(3);
      words.remove_suffix(3);
      return wholeBlock(Block::Subheading, words.substr(words.find_first_not_of(' ')));
    }
    if (words.rfind("* ", 0) == 0) {
      open(Block::Item);
      return add(words.substr(2));
    }
    if (block_ == Block::None || first > 0) open(Block::Paragraph);
    add(words);
  }
  void pageTurn(const std::string& anchorId, int page) {
    pendingAnchor_ = "<span class=\"page\" id=\"" + anchorId + "\" title=\"page " + std::to_string(page) + "\">" +
                     std::to_string(page) + "</span>";
  }
  std::string finish() {
    if (indented_) wholeBlock(Block::Centred, *indented_, false);
    indented_.reset();
    close();
    endList();
    if (pendingAnchor_) html_ += "<p class=\"end\">" + *pendingAnchor_ + "</p>\n";
    return html_;
  }

 private:
  enum class Block { None, Paragraph, Item, Centred, Subheading };

  static bool isSubheading(std::string_view words) {
    return words.size() > 6 && words.rfind("---", 0) == 0 && words.substr(words.size() - 3) == "---" &&
           words.find_first_not_of("- ") != std::string_view::npos;
  }
  void wholeBlock(Block kind, std::string_view words, bool afterPageTurn = true) {
    open(kind);
    add(words.substr(0, words.find_last_not_of(' ') + 1), afterPageTurn);
    close();
  }

  void open(Block kind) {
    close();
    if (kind != Block::Item) endList();
    if (kind == Block::Item && !inList_) {
      html_ += "<ul class=\"items\">\n";
      inList_ = true;
    }
    block_ = kind;
  }
  // afterPageTurn: the words come after a page turn not yet marked, and the
  // anchor goes before them.
  void add(std::string_view words, bool afterPageTurn = true) {
    if (!text_.empty()) {
      // A word broken after its hyphen at the line's end is joined again, the hyphen kept.
      const bool broken =
          text_.size() > 1 && text_.back() == '-' && std::isalpha(static_cast<unsigned char>(text_[text_.size() - 2]));
      if (!broken) text_ += ' ';
    }
    if (pendingAnchor_ && afterPageTurn) {
      text_ += *pendingAnchor_;
      pendingAnchor_.reset();
    }
    text_ += escapeHtml(words);
  }
  void close() {
    if (block_ == Block::None) return;
    const char* tag = block_ == Block::Item ? "li" : block_ == Block::Subheading ? "h3" : "p";
    const char* attributes = block_ == Block::Centred ? " class=\"centred\"" : "";
    html_ += std::string("<") + tag + attributes + ">" + text_ + "</" + tag + ">\n";
    text_.clear();
    block_ = Block::None;
  }
  void endList() {
    if (!inList_) return;
    html_ += "</ul>\n";
    inList_ = false;
  }

  std::string html_;
  std::string text_;  // the open block's HTML
  Block block_ = Block::None;
  bool inList_ = false;
  std::optional<std::string> pendingAnchor_;
  std::optional<std::string> indented_;  // an indented line, until the next says what it is
};

// Lines set out on the screen one by one (the welcome, the greetings, the
// farewell): each kept a line, an empty line between groups of them.
std::string screenLinesHtml(const std::vector<std::string>& lines) {
  std::string html;
  std::string group;
  auto close = [&] {
    if (!group.empty()) html += "<p class=\"lines\">" + group + "</p>\n";
    group.clear();
  };
  for (const std::string& line : lines) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
      close();
      continue;
    }
    if (!group.empty()) group += "<br>\n";
    group += escapeHtml(line.substr(first, line.find_last_not_of(" \t") + 1 - first));
  }
  close();
  return html;
}

std::vector<std::string> pcLines(std::initializer_list<std::string_view> lines) {
  std::vector<std::string> text;
  for (const std::string_view line : lines) text.push_back(pcTextToUtf8(line));
  return text;
}

std::string styleSheet() {
  std::string css =
      "body{margin:0;background:#f6f3ea;color:#1d1b16;font:1.05rem/1.6 Georgia,'DejaVu Serif',serif}\n"
      "main,header,nav{max-width:46rem;margin:0 auto;padding:0 1.25rem}\n"
      "h1{font-size:2.2rem;margin:1.5rem 0 .25rem;letter-spacing:.08em}\n"
      "h2{font-size:1.5rem;margin:3rem 0 1rem;border-bottom:2px solid #c9bfa6}\n"
      "h3{font-size:1.1rem;margin:2rem 0 .5rem}\n"
      "nav ol{columns:2 12rem;padding-left:1.5rem}\n"
      "a{color:#6a2c91}\n"
      ".centred{text-align:center;font-weight:bold;letter-spacing:.04em}\n"
      ".items li{margin:.5rem 0}\n"
      ".page{font:.7rem/1 sans-serif;color:#8a8170;vertical-align:super;margin:0 .15em}\n"
      ".page::before{content:'p.\\00a0'}\n"
      "figure{margin:1.5rem 0}\n"
      "figure img{width:100%;height:auto;image-rendering:pixelated}\n"
      "pre{overflow-x:auto;font:.85rem/1.35 'DejaVu Sans Mono',monospace}\n"
      "pre.listing{background:#1d1b16;color:#f6f3ea;padding:1rem;border-radius:4px}\n"
      "pre.screen{background:#000;color:#aaa;padding:.5rem;line-height:1.15;"
      "font-size:min(.85rem,calc((100vw - 3.5rem) / 49));max-width:100%}\n"
      ".lines{text-align:center}\n"
      "@media (min-width:60rem){pre.screen{font-size:.8rem}}\n";
  for (std::size_t i = 0; i < kTextColours.size(); ++i) {
    css += ".f" + std::to_string(i) + "{color:" + kTextColours[i] + "}";
    if (i < 8) css += ".b" + std::to_string(i) + "{background:" + kTextColours[i] + "}";
    css += "\n";
  }
  return css;
}

struct Section {
  int number;  // on the menu
  std::string id;
  std::string heading;
  std::string body;
};

std::vector<Section> sectionsInMenuOrder() {
  std::vector<Section> sections;
  for (const ArticleSection& article : content::articleSections) {
    std::vector<std::vector<std::string>> pages;
    for (int page = 1; page <= static_cast<int>(article.pages.size()); ++page) {
      pages.push_back(articlePageText(article.sectionId, page));
    }
    sections.push_back(
        {article.sectionId, std::string(article.name), headingOf(article.name), articleHtml(article.name, pages)});
  }
  std::string screens;
  for (int screen = 1; screen <= static_cast<int>(content::reviewScreens.size()); ++screen) {
    screens += "<h3 id=\"reviews-" + std::to_string(screen) + "\">Screen " + std::to_string(screen) + "</h3>\n" +
               colouredScreenHtml(reviewScreenCells(screen));
  }
  sections.push_back({kReviewScreensSection, "review-screens", "Review screens", screens});
  std::string listing = "<pre class=\"listing\"><code>";
  for (const std::string& line : listingLines()) listing += escapeHtml(line) + "\n";
  sections.push_back({kListingSection, "programming", "Programming", listing + "</code></pre>\n"});
  sections.push_back({kGreetingsSection, "greetings", "Greetings", screenLinesHtml(greetingsLines())});
  std::stable_sort(sections.begin(), sections.end(),
                   [](const Section& a, const Section& b) { return a.number < b.number; });
  return sections;
}

std::string contentsList(const std::vector<Section>& sections) {
  std::string html = "<nav aria-labelledby=\"contents\">\n<h2 id=\"contents\">Contents</h2>\n<ol>\n";
  html += "<li><a href=\"#welcome\">Welcome</a></li>\n";
  for (const Section& section : sections) {
    html += "<li><a href=\"#" + section.id + "\">" + escapeHtml(section.heading) + "</a></li>\n";
  }
  return html + "<li><a href=\"#farewell\">Farewell</a></li>\n</ol>\n</nav>\n";
}

std::string menuFigure(const std::string& file) {
  if (file.empty()) return "";
  return "<figure>\n<img src=\"" + escapeHtml(file) +
         "\" width=\"320\" height=\"200\" alt=\"The menu: the QUILL logo over a white quill pen against a purple "
         "sunset sea, ISSUE 1, the disk magazine for the PC scene; down the right, ten grey buttons, "
         "Editorial to Greetings\">\n<figcaption>The menu, as the magazine shows it.</figcaption>\n</figure>\n";
}

}  // namespace

std::string articleHtml(std::string_view id, const std::vector<std::vector<std::string>>& pages) {
  RunningText text;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    if (page > 0) text.pageTurn(std::string(id) + "-p" + std::to_string(page + 1), static_cast<int>(page + 1));
    for (const std::string& line : pages[page]) text.line(line);
    // Trailing empty slots were cut: a page's text runs on into the next.
  }
  return text.finish();
}

std::string colouredScreenHtml(const std::vector<std::uint8_t>& cells) {
  auto cell = [&cells](int row, int column) { return 2 * static_cast<std::size_t>(row * kScreenColumns + column); };
  auto shows = [&](int row, int column) {
    const std::uint8_t ch = cells[cell(row, column)];
    const std::uint8_t background = (cells[cell(row, column) + 1] >> 4) & 7;
    return (ch != ' ' && ch != 0) || background != 0;
  };
  int lastRow = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      if (shows(row, column)) lastRow = row;
    }
  }
  std::string html = "<pre class=\"screen\">";
  for (int row = 0; row <= lastRow; ++row) {
    for (int column = 0; column < kScreenColumns;) {
      const std::uint8_t attribute = cells[cell(row, column) + 1];
      std::string run;
      for (; column < kScreenColumns && cells[cell(row, column) + 1] == attribute; ++column) {
        run += static_cast<char>(cells[cell(row, column)]);
      }
      html += "<span class=\"f" + std::to_string(attribute & 15) + " b" + std::to_string((attribute >> 4) & 7) + "\">" +
              escapeHtml(pcScreenToUtf8(run)) + "</span>";
    }
    html += "\n";
  }
  return html + "</pre>\n";
}

std::string issueHtml(const std::string& menuPictureFile) {
  const std::vector<Section> sections = sectionsInMenuOrder();
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>QUILL issue 1</title>\n<style>\n" +
      styleSheet() + "</style>\n</head>\n<body>\n";
  html += "<header>\n<h1>QUILL</h1>\n<p>Issue 1 of the disk magazine for the PC scene.</p>\n</header>\n";
  html += contentsList(sections) + "<main>\n";
  html += "<section aria-labelledby=\"welcome\">\n<h2 id=\"welcome\">Welcome</h2>\n" + menuFigure(menuPictureFile) +
          screenLinesHtml(pcLines({content::welcomeLine1, content::welcomeLine2})) + "</section>\n";
  for (const Section& section : sections) {
    html += "<section aria-labelledby=\"" + section.id + "\">\n<h2 id=\"" + section.id + "\">" +
            escapeHtml(section.heading) + "</h2>\n" + section.body + "</section>\n";
  }
  html += "<section aria-labelledby=\"farewell\">\n<h2 id=\"farewell\">Farewell</h2>\n" +
          screenLinesHtml(farewellLines()) + "</section>\n";
  return html + "</main>\n</body>\n</html>\n";
}

}  // namespace quill
