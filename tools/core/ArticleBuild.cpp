#include "core/ArticleBuild.h"

#include <algorithm>

#include "core/PageTurns.h"
#include "core/SourceError.h"
#include "core/ToolFiles.h"

namespace quill::tools {
namespace {

// The file's own faults and its mismatches with the layout, in line order; a mismatch is
// placed on its page's "page N" line, the number of pages on the file as a whole; then what
// trips a reader: a split at a page turn, a tab run into its text.
std::vector<SourceError> sectionFaults(const ArticleText& text, const SectionLayout& layout) {
  std::vector<ArticlePage> views;
  for (const ArticleTextPage& page : text.pages) {
    views.push_back(articlePageOf(page));
  }
  std::vector<SourceError> faults = text.problems;
  for (std::vector<SourceError> more : {pageTurnSplits(text), tabsRunIntoText(text)}) {
    std::move(more.begin(), more.end(), std::back_inserter(faults));
  }
  for (const LayoutMismatch& mismatch : layoutMismatches(views, layout)) {
    const int fileLine = mismatch.page == 0 ? 0 : text.pages[static_cast<std::size_t>(mismatch.page - 1)].fileLine;
    faults.emplace_back(fileLine, mismatch.message);
  }
  std::stable_sort(faults.begin(), faults.end(),
                   [](const SourceError& a, const SourceError& b) { return a.line() < b.line(); });
  return faults;
}

}  // namespace

ArticleBuild buildArticleSection(const SectionLayout& section, const ArticleSources& sources) {
  ArticleBuild build;
  const std::string path = sources.directory + "/" + section.name + ".txt";
  const auto file = sources.files.find(section.name + ".txt");
  if (file == sources.files.end()) {
    build.problems.push_back(describeAt(
        sources.layoutPath, section.fileLine,
        "section " + std::to_string(section.sectionId) + " " + section.name + ": its file " + path + " is missing"));
    return build;
  }
  ArticleText text = parseArticleText(file->second);
  for (const SourceError& fault : sectionFaults(text, section)) {
    build.problems.push_back(describeAt(path, fault.line(), fault.what()));
  }
  build.sections.push_back(CompiledSection{section.sectionId, section.name, std::move(text.pages)});
  return build;
}

ArticleBuild buildArticles(const ArticleLayout& layout, const ArticleSources& sources) {
  ArticleBuild build;
  std::map<std::string, std::string> unclaimed = sources.files;
  for (const SectionLayout& section : layout.sections) {
    unclaimed.erase(section.name + ".txt");
    ArticleBuild one = buildArticleSection(section, sources);
    std::move(one.sections.begin(), one.sections.end(), std::back_inserter(build.sections));
    std::move(one.problems.begin(), one.problems.end(), std::back_inserter(build.problems));
  }
  for (const auto& [fileName, bytes] : unclaimed) {
    build.problems.push_back(describeAt(sources.directory + "/" + fileName, 0,
                                        "no section of " + fileNameOf(sources.layoutPath) + " takes this file"));
  }
  return build;
}

}  // namespace quill::tools
