// The build of the graphic articles: every section of the layout read from its file in the
// articles directory and checked against the layout, every fault as "file:line: what".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/ArticleLayout.h"
#include "core/ArticleText.h"

namespace quill::tools {

struct ArticleSources {
  std::string layoutPath;                    // as the messages name it
  std::string directory;                     // the files are named "DIRECTORY/NAME.txt"
  std::map<std::string, std::string> files;  // the directory's .txt files: "NAME.txt" -> bytes
};

struct CompiledSection {
  int sectionId = 0;
  std::string name;
  std::vector<ArticleTextPage> pages;
};

struct ArticleBuild {
  std::vector<CompiledSection> sections;  // in layout order, those whose file could be read
  std::vector<std::string> problems;      // "file:line: what", file by file in line order
};

// One section: its file missing, every fault of the file and every difference between its
// pages and the layout are problems.
ArticleBuild buildArticleSection(const SectionLayout& section, const ArticleSources& sources);

// Every section of the layout, and a .txt file that no section takes is a problem too.
ArticleBuild buildArticles(const ArticleLayout& layout, const ArticleSources& sources);

}  // namespace quill::tools
