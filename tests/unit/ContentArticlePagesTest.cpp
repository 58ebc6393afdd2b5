// The article pages as compiled into the program, checked against the layout and
// against the article files they were compiled from.
#include <gtest/gtest.h>

#include <string>

#include "content/IssueContent.h"
#include "core/ArticleLayout.h"
#include "core/ArticleText.h"
#include "core/ToolFiles.h"

namespace quill {
namespace {

// Reads the layout at test time and matches it with the compiled sections by position, so their
// order counts as well as their contents.
TEST(ContentArticles, EveryCompiledPageHasTheShapeTheLayoutGives) {
  const tools::ArticleLayout layout = tools::parseArticleLayout(tools::readWholeFile(QUILL_ARTICLES_LAYOUT));
  // The loop uses one index for both lists, so unequal lengths must stop the test here.
  ASSERT_EQ(content::articleSections.size(), layout.sections.size());
  for (std::size_t i = 0; i < layout.sections.size(); ++i) {
    const ArticleSection& section = content::articleSections[i];
    const tools::SectionLayout& wanted = layout.sections[i];
    EXPECT_EQ(section.sectionId, wanted.sectionId) << wanted.name;
    EXPECT_EQ(section.name, wanted.name);
    // Each mismatch becomes a failure of its own, so one run lists them all.
    for (const tools::LayoutMismatch& mismatch : tools::layoutMismatches(section.pages, wanted)) {
      ADD_FAILURE() << wanted.name << ": " << mismatch.message;
    }
  }
}

TEST(ContentArticles, CompiledLinesHoldTheBytesOfTheirFiles) {
  for (const ArticleSection& section : content::articleSections) {
    // The section's name is also its file's name.
    const std::string path = std::string(QUILL_ARTICLES_DIR) + "/" + std::string(section.name) + ".txt";
    const tools::ArticleText text = tools::parseArticleText(tools::readWholeFile(path));
    // The text after << is evaluated only on failure, so front() is not called on an empty list.
    ASSERT_TRUE(text.problems.empty()) << path << ":" << text.problems.front().line() << ": "
                                       << text.problems.front().what();
    ASSERT_EQ(section.pages.size(), text.pages.size()) << path;
    for (std::size_t page = 0; page < text.pages.size(); ++page) {
      // The file's page is turned into the compiled type, so the slots compare as optionals: an
      // empty slot is not equal to a line without characters.
      const ArticlePage fromFile = tools::articlePageOf(text.pages[page]);
      for (std::size_t slot = 0; slot < fromFile.slots.size(); ++slot) {
        EXPECT_EQ(section.pages[page].slots[slot], fromFile.slots[slot])
            << path << " page " << page + 1 << " slot " << slot + 1;
      }
    }
  }
}

}  // namespace
}  // namespace quill
