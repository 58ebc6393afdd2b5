/*
 * Turns the issue's compiled-in tables into UTF-8 text files and one HTML page. Text goes from PC
 * bytes to a list of UTF-8 lines, then either straight to a file or through HTML escaping into the
 * page. Both outputs draw on the same line-producing functions, so a change to one of those shows
 * in the text files and in the page alike. Nothing is kept between calls; the folders must exist
 * before the first file is written.
 */
#include "quill-export/IssueExport.h"

#include <array>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "content/IssueContent.h"
#include "display/Crunch.h"
#include "host/Cp437.h"
#include "sections/ArticleCatalogue.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Together these must not exceed kTextScreenCells, because reviewScreenText indexes its cell
// buffer by row * 80 + column: the last cell is 24 * 80 + 79 = 1999.
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

using Lines = std::vector<std::string>;

void trimTrailingEmptyLines(Lines& lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

Lines pcLines(std::initializer_list<std::string_view> lines) {
  Lines text;
  for (const std::string_view line : lines) text.push_back(pcTextToUtf8(line));
  return text;
}

Lines listingText() {
  Lines text;
  // Screens follow one another with no separator, so the listing reads as one continuous source
  // text.
  for (const ListingScreen& screen : content::listingScreens) {
    for (const std::string_view line : screen.lines) text.push_back(pcTextToUtf8(line));
  }
  return text;
}

Lines greetingsText() {
  return pcLines({content::greetingLine1, content::greetingLine2, content::greetingLine3, content::greetingLine4,
                  content::greetingLine5, content::greetingLine6, content::greetingLine7, content::greetingLine8,
                  content::greetingLine9, content::greetingLine10, content::greetingLine11, content::greetingLine12,
                  content::greetingLine13, content::greetingLine14});
}

void writeLines(const fs::path& file, const Lines& lines) {
  std::ofstream out(file, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
  // Closing before the test flushes the buffer, so a late failure such as a full disk is caught
  // along with a failed open or write.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// "scene-report" as a heading: "Scene report".
std::string headingOf(std::string_view name) {
  std::string heading(name);
  for (char& c : heading) c = c == '-' ? ' ' : c;
  // The cast matters: toupper is undefined for a negative char other than EOF.
  if (!heading.empty()) heading[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(heading[0])));
  return heading;
}

// Quotes are left alone, so the result suits element text but not attribute values.
std::string escapeHtml(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

std::string preBlock(const Lines& lines) {
  std::string html = "<pre>";
  for (const std::string& line : lines) html += escapeHtml(line) + "\n";
  return html + "</pre>\n";
}

// Lines as paragraphs: an empty line ends one.
std::string paragraphs(const Lines& lines) {
  std::string html;
  std::string paragraph;
  // Does nothing when no text is pending, so a run of blank lines makes no empty paragraphs.
  auto close = [&] {
    if (!paragraph.empty()) html += "<p>" + escapeHtml(paragraph) + "</p>\n";
    paragraph.clear();
  };
  for (const std::string& line : lines) {
    // Indentation is dropped and a line of only spaces or tabs counts as empty: "  One", "two", ""
    // gives <p>One two</p>.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
      close();
      continue;
    }
    if (!paragraph.empty()) paragraph += ' ';
    paragraph += line.substr(first);
  }
  // The last paragraph may have no empty line after it to end it.
  close();
  return html;
}

std::string issueHtml() {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>QUILL issue 1</title>\n</head>\n<body>\n<h1>QUILL issue 1</h1>\n";
  html += "<h2>Welcome</h2>\n" + paragraphs(pcLines({content::welcomeLine1, content::welcomeLine2}));
  for (const ArticleSection& section : content::articleSections) {
    html += "<h2>" + escapeHtml(headingOf(section.name)) + "</h2>\n";
    for (int page = 1; page <= static_cast<int>(section.pages.size()); ++page) {
      html += "<h3>Page " + std::to_string(page) + "</h3>\n" + paragraphs(articlePageText(section.sectionId, page));
    }
  }
  html += "<h2>Reviews</h2>\n";
  for (int screen = 1; screen <= static_cast<int>(content::reviewScreens.size()); ++screen) {
    html += "<h3>Screen " + std::to_string(screen) + "</h3>\n" + preBlock(reviewScreenText(screen));
  }
  html += "<h2>Programming listing</h2>\n" + preBlock(listingText());
  html += "<h2>Greetings</h2>\n" + paragraphs(greetingsText());
  html += "<h2>Farewell</h2>\n" +
          paragraphs(pcLines({content::farewellLine1, content::farewellLine2, content::farewellLine3,
                              content::farewellLine4, content::farewellLine5, content::farewellLine6}));
  return html + "</body>\n</html>\n";
}

}  // namespace

std::vector<std::string> articlePageText(int section, int page) {
  const ArticleSection* found = findArticleSection(section);
  // An unknown section or a page outside 1..size gives an empty list, not an exception.
  if (!found || page < 1 || page > static_cast<int>(found->pages.size())) return {};
  Lines lines;
  for (const auto& slot : found->pages[static_cast<std::size_t>(page - 1)].slots) {
    lines.push_back(slot ? pcTextToUtf8(*slot) : std::string());
  }
  trimTrailingEmptyLines(lines);
  return lines;
}

std::vector<std::string> reviewScreenText(int screen) {
  // Screen 0 wraps to a huge index, so at() throws std::out_of_range for it as for a number past
  // the end.
  const CrunchedScreen& stream = content::reviewScreens.at(static_cast<std::size_t>(screen - 1));
  std::array<std::uint8_t, 2 * kTextScreenCells> cells{};
  // Each cell is a character byte and then an attribute byte. Characters start as spaces so that
  // cells the stream leaves unwritten read as blanks.
  for (std::size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ';
  decodeCrunched(stream.bytes, stream.length, cells.data(), 0);
  Lines rows;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string bytes;
    for (int column = 0; column < kScreenColumns; ++column) bytes += static_cast<char>(cells[2 * (row * kScreenColumns + column)]);
    // For an all-blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
    // erased. Trimming comes before conversion, while one byte is still one column.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    rows.push_back(pcScreenToUtf8(bytes));
  }
  trimTrailingEmptyLines(rows);
  return rows;
}

// Existing files of the same names are overwritten. The first failure throws, leaving the files
// already written in place.
void exportIssue(const fs::path& dir) {
  fs::create_directories(dir / "articles");
  fs::create_directories(dir / "reviews");
  writeLines(dir / "welcome.txt", pcLines({content::welcomeLine1, content::welcomeLine2}));
  writeLines(dir / "farewell.txt", pcLines({content::farewellLine1, content::farewellLine2, content::farewellLine3,
                                            content::farewellLine4, content::farewellLine5, content::farewellLine6}));
  for (const ArticleSection& section : content::articleSections) {
    for (int page = 1; page <= static_cast<int>(section.pages.size()); ++page) {
      writeLines(dir / "articles" / (std::string(section.name) + "-p" + std::to_string(page) + ".txt"),
                 articlePageText(section.sectionId, page));
    }
  }
  for (int screen = 1; screen <= static_cast<int>(content::reviewScreens.size()); ++screen) {
    writeLines(dir / "reviews" / ("review" + std::to_string(screen) + ".txt"), reviewScreenText(screen));
  }
  writeLines(dir / "listing.c", listingText());
  writeLines(dir / "greetings.txt", greetingsText());
  // The page is passed as a single line with its newlines inside it.
  writeLines(dir / "issue.html", {issueHtml()});
}

}  // namespace quill
