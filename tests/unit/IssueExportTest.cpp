// The issue's texts as exported for archives and screen readers, against the
// content files they were compiled from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "content/IssueContent.h"
#include "quill-export/IssueExport.h"
#include "quill-export/IssueHtml.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Compares exported texts with the content files they come from, using a small parser of its own
// for the expected pages. Article files are split into pages and set against articlePageText; then
// exportIssue fills a temporary directory whose files are read back. Reading is binary, so
// comparisons are byte for byte, and a file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The pages of an article file, markup removed: a slot's text, an empty slot
// as an empty line, trailing empty lines cut.
std::vector<std::vector<std::string>> pagesOfArticleFile(const fs::path& file) {
  std::vector<std::vector<std::string>> pages;
  std::istringstream lines(readFile(file));
  for (std::string line; std::getline(lines, line);) {
    // Lines before the first page header are dropped, since no page exists yet to take them.
    if (line.rfind("page ", 0) == 0) pages.emplace_back();
    if (!pages.empty() && !line.empty() && line[0] == '|') pages.back().push_back(line.substr(1));
    if (!pages.empty() && line == "~") pages.back().emplace_back();
  }
  for (auto& page : pages) {
    while (!page.empty() && page.back().empty()) page.pop_back();
  }
  return pages;
}

TEST(IssueExport, EveryPageReadsAsItsContentFileWithoutTheMarkup) {
  for (const ArticleSection& section : content::articleSections) {
    const auto pages =
        pagesOfArticleFile(fs::path(QUILL_CONTENT_DIR) / "articles" / (std::string(section.name) + ".txt"));
    ASSERT_EQ(pages.size(), section.pages.size()) << section.name;
    for (std::size_t page = 0; page < pages.size(); ++page) {
      EXPECT_EQ(articlePageText(section.sectionId, static_cast<int>(page + 1)), pages[page])
          << section.name << " page " << page + 1;
    }
  }
  EXPECT_TRUE(articlePageText(7, 1).empty());
  EXPECT_TRUE(articlePageText(1, 4).empty());
}

TEST(IssueExport, TheFilesHoldTheListingAsWrittenAndAnHtmlPageThatValidates) {
  const fs::path dir = fs::temp_directory_path() / ("quill-export-test-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  exportIssue(dir);
  EXPECT_EQ(readFile(dir / "listing.c"), readFile(fs::path(QUILL_CONTENT_DIR) / "listing.c"));
  EXPECT_EQ(readFile(dir / "reviews" / "review6.txt").substr(0, 2), "  ");
  const std::string html = readFile(dir / "issue.html");
  EXPECT_NE(html.find("<h2 id=\"scene-report\">Scene report</h2>"), std::string::npos);
  // For a screen reader and a phone: the language, the viewport, a picture with its words.
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), std::string::npos);
  EXPECT_NE(html.find("<img src=\"menu.png\" width=\"320\" height=\"200\" alt=\"The menu: "), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(dir / "menu.png"));
  EXPECT_EQ(html.find("<img src=\"menu.png\""), html.rfind("<img ")) << "every picture has its alt text";
  // The contents list, and the sections after it, in the menu's order.
  std::size_t contentsAt = 0;
  std::size_t sectionAt = html.find("</nav>");
  for (const char* id : {"welcome", "editorial", "opinion", "scene-report", "game-review", "industry-news", "art-group",
                         "review-screens", "rumours", "programming", "greetings", "farewell"}) {
    const std::size_t link = html.find(std::string("<a href=\"#") + id + "\">", contentsAt);
    const std::size_t heading = html.find(std::string("<h2 id=\"") + id + "\">", sectionAt);
    ASSERT_NE(link, std::string::npos) << id;
    ASSERT_NE(heading, std::string::npos) << id << " comes out of order";
    contentsAt = link;
    sectionAt = heading;
  }
  EXPECT_NE(html.find("<pre class=\"listing\"><code>"), std::string::npos);
  EXPECT_NE(html.find("φ  THE INKBLOT SPI££S  φ"), std::string::npos) << "PC characters in their Unicode forms";
#ifndef _WIN32
  // The page is the same bytes on every system; tidy checks it on Linux.
  if (std::system("command -v tidy >/dev/null 2>&1") == 0) {
    // -e: errors and warnings both fail (status 1 for warnings, 2 for errors).
    const std::string command = "tidy -e -quiet '" + (dir / "issue.html").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "tidy finds errors or warnings in issue.html";
  } else {
    ADD_FAILURE() << "tidy is missing (apt-get install tidy)";
  }
#endif
  fs::remove_all(dir);
}

// Small pages that show each way the text used to come apart.
TEST(IssueExport, ArticlePagesRunTogetherIntoParagraphsItemsAndTitles) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> pages;
    std::string html;
  };
  const std::vector<Case> cases = {
      {"a sentence across a page turn",
       {{"A demo takes a coder, a graphician,"}, {"a musician and coffee."}},
       "<p>A demo takes a coder, a graphician, <span class=\"page\" id=\"x-p2\" title=\"page 2\">2</span>"
       "a musician and coffee.</p>\n"},
      {"lines joined with a space",
       {{"Inkwell Designs", "Greets and thanks"}},
       "<p>Inkwell Designs Greets and thanks</p>\n"},
      {"a word broken after its hyphen", {{"a re-", "creation"}}, "<p>a re-creation</p>\n"},
      {"items kept apart, an item running on",
       {{"* Psst, come", "closer.", "* The board slips."}},
       "<ul class=\"items\">\n<li>Psst, come closer.</li>\n<li>The board slips.</li>\n</ul>\n"},
      {"an empty line, an indent", {{"One.", "", "Two", "  Three."}}, "<p>One.</p>\n<p>Two</p>\n<p>Three.</p>\n"},
      {"a title, a tab-indented paragraph, a subheading",
       {{"\tTHE TITLE", "", "\tIndented start", "runs on.", "--- PART TWO ---", "Text."}},
       "<p class=\"centred\">THE TITLE</p>\n<p>Indented start runs on.</p>\n<h3>PART TWO</h3>\n<p>Text.</p>\n"},
      {"a signature",
       {{"The end.", "", "        Keep coding,", "        Blotter"}},
       "<p>The end.</p>\n<p class=\"centred\">Keep coding,</p>\n<p class=\"centred\">Blotter</p>\n"},
      {"markup in the text", {{"<b> & \"quotes\""}}, "<p>&lt;b&gt; &amp; &quot;quotes&quot;</p>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(articleHtml("x", c.pages), c.html) << c.what;
}

TEST(IssueExport, AScreenIsColouredTextInItsAttributesColours) {
  std::vector<std::uint8_t> cells(2 * 80 * 25, 0);
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  // Row 0: "Hi" yellow on blue, then grey on black; row 1: a blank on red; rows after it left out.
  cells[0] = 'H';
  cells[1] = 0x1E;
  cells[2] = 'i';
  cells[3] = 0x1E;
  cells[2 * 80 + 1] = 0x40;
  cells[4] = 0xDB;  // a full block, as its Unicode form
  const std::string html = colouredScreenHtml(cells);
  EXPECT_EQ(html.rfind("<pre class=\"screen\"><span class=\"f14 b1\">Hi</span><span class=\"f7 b0\">\u2588 ", 0), 0u)
      << html;
  EXPECT_NE(html.find("\n<span class=\"f0 b4\"> </span><span class=\"f7 b0\">"), std::string::npos) << html;
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), 3) << "two rows and the end";
}

}  // namespace
}  // namespace quill
