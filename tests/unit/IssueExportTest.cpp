// The issue's texts as exported for archives and screen readers, against the
// content files they were compiled from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "content/IssueContent.h"
#include "quill-export/IssueExport.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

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
    const auto pages = pagesOfArticleFile(fs::path(QUILL_CONTENT_DIR) / "articles" / (std::string(section.name) + ".txt"));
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
  EXPECT_NE(html.find("<h2>Scene report</h2>"), std::string::npos);
  EXPECT_NE(html.find("φ  THE INKBLOT SPI££S  φ"), std::string::npos) << "PC characters in their Unicode forms";
#ifndef _WIN32
  // The page is the same bytes on every system; tidy checks it on Linux.
  if (std::system("command -v tidy >/dev/null 2>&1") == 0) {
    const std::string command = "tidy -errors -quiet '" + (dir / "issue.html").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "tidy finds errors in issue.html";
  } else {
    ADD_FAILURE() << "tidy is missing (apt-get install tidy)";
  }
#endif
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quill
