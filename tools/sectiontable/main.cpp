// quill_sectiontable: reads the issue's section table, checks it whole and against the articles'
// layout, and writes it as the program's constant table, or writes the whole-issue tour
// from it.
//
//   quill_sectiontable --table content/sections.table --layout content/articles.layout
//                  (--cpp SectionTable.cpp [--include HEADER] [--namespace NAME]
//                   | --tour issue-tour.replay --listing-layout content/listing.layout
//                     --review-screens N)
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/ArticleLayout.h"
#include "core/IssueTour.h"
#include "core/LayoutWords.h"
#include "core/ListingLayout.h"
#include "core/SectionTable.h"
#include "core/ToolFiles.h"

namespace {

using namespace quill::tools;
using quill::SectionKind;

// Holds the command line as text. An empty string means the option was not given, which is why the
// review screen count stays a string until tourCounts parses it. Only the last two fields have
// defaults, so they are never needed on the command line.
struct Options {
  std::string tablePath;
  std::string layoutPath;
  std::string cppPath;
  std::string tourPath;
  std::string listingLayoutPath;
  std::string reviewScreens;
  std::string includeHeader = "content/IssueContent.h";
  std::string namespaceName = "quill::content";
};

constexpr const char* kUsage =
    "usage: quill_sectiontable --table FILE --layout FILE (--cpp FILE [--include HEADER] [--namespace NAME]"
    " | --tour FILE --listing-layout FILE --review-screens N)";

// Fills Options and throws the usage text unless the paths make up exactly one of the two modes,
// so run can choose by tourPath alone.
Options parseOptions(int argc, char** argv) {
  Options options;
  readOptionValues(argc, argv,
                   {{"--table", &options.tablePath},
                    {"--layout", &options.layoutPath},
                    {"--cpp", &options.cppPath},
                    {"--tour", &options.tourPath},
                    {"--listing-layout", &options.listingLayoutPath},
                    {"--review-screens", &options.reviewScreens},
                    {"--include", &options.includeHeader},
                    {"--namespace", &options.namespaceName}});
  const bool tour = !options.tourPath.empty();
  // A tour needs both the listing layout and the screen count; the table output needs only its own
  // path.
  const bool complete =
      tour ? !options.listingLayoutPath.empty() && !options.reviewScreens.empty() : !options.cppPath.empty();
  // The comparison is true when both outputs were named or neither was. With --tour and --cpp
  // together, tour is true and cppPath is not empty, so true == true rejects the call.
  if (options.tablePath.empty() || options.layoutPath.empty() || tour == !options.cppPath.empty() || !complete) {
    throw std::runtime_error(kUsage);
  }
  return options;
}

// Returns the first match, or null when no section has the number. The pointer refers into the
// caller's vector, so it is good only while that vector lives unchanged.
const SectionSpec* sectionWithId(const std::vector<SectionSpec>& sections, int id) {
  for (const SectionSpec& section : sections) {
    if (section.id == id) return &section;
  }
  return nullptr;
}

// Every article of the table has its section in the layout, under the same number and
// name, and the layout has no other. Reports each fault; false when there was one.
bool agreeWithLayout(const Options& options, const std::vector<SectionSpec>& sections, const ArticleLayout& layout) {
  // Both passes run to the end and only clear this flag, so one run reports the faults of both
  // directions.
  bool agree = true;
  for (const SectionLayout& laid : layout.sections) {
    const SectionSpec* section = sectionWithId(sections, laid.sectionId);
    // The null test must come first, since the other two read through the pointer.
    if (!section || section->kind != SectionKind::Article || section->name != laid.name) {
      reportSourceError(options.layoutPath,
                        SourceError(laid.fileLine, "section " + std::to_string(laid.sectionId) + " " + laid.name +
                                                       " is not an article of that number and name in " +
                                                       fileNameOf(options.tablePath)));
      agree = false;
    }
  }
  // The reverse pass compares numbers only, because the first pass has already checked names. If
  // the table has articles 3 and 4 and the layout only 3, section 4 is reported at its line in the
  // table.
  for (const SectionSpec& section : sections) {
    if (section.kind != SectionKind::Article) continue;
    bool laidOut = false;
    for (const SectionLayout& laid : layout.sections) laidOut |= laid.sectionId == section.id;
    if (!laidOut) {
      reportSourceError(options.tablePath,
                        SourceError(section.fileLine, "section " + std::to_string(section.id) + " (" + section.name +
                                                          ") is an article, but " + fileNameOf(options.layoutPath) +
                                                          " lays out no pages for it"));
      agree = false;
    }
  }
  return agree;
}

// Gathers the sizes issueTour needs. It throws on a bad listing layout, and as run calls it while
// building an argument, the tour file is then not written.
TourCounts tourCounts(const Options& options, const ArticleLayout& layout) {
  const auto listing = parseSourceFile(options.listingLayoutPath, parseListingLayout);
  if (!listing) throw std::runtime_error("the listing's layout is not valid");
  TourCounts counts;
  for (const SectionLayout& laid : layout.sections) {
    // Pages are keyed by section name, which agreeWithLayout has already matched to the table's.
    counts.articlePages[laid.name] = static_cast<int>(laid.pages.size());
  }
  counts.listingScreens = static_cast<int>(listing->screens.size());
  counts.reviewScreens = parseLayoutNumber(options.reviewScreens, 1, 99, 0, "--review-screens");
  return counts;
}

int run(const Options& options) {
  // Both files are parsed before either result is tested, so a bad table does not keep the layout
  // from being read.
  const auto sections = parseSourceFile(options.tablePath, parseSectionTable);
  const auto layout = parseSourceFile(options.layoutPath, parseArticleLayout);
  // The order matters: the results are dereferenced only once both are known to be present.
  // Returning here leaves the output file untouched.
  if (!sections || !layout || !agreeWithLayout(options, *sections, *layout)) return 1;
  if (!options.tourPath.empty()) {
    writeFileIfChanged(options.tourPath, issueTour(*sections, tourCounts(options, *layout)));
  } else {
    writeFileIfChanged(options.cppPath, sectionTableCpp(*sections, options.includeHeader, options.namespaceName));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Options are parsed inside the lambda so that a usage error is thrown within runTool, as main
  // has no handler of its own.
  return quill::tools::runTool("quill_sectiontable", [&] { return run(parseOptions(argc, argv)); });
}
