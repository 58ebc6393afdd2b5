// The section table: the real one as the program compiled it, the whole-issue tour it
// writes, and the faults that stop the build with the table's line.
#include <gtest/gtest.h>

#include <string>

#include "content/IssueContent.h"
#include "core/ArticleLayout.h"
#include "core/IssueTour.h"
#include "core/ListingLayout.h"
#include "core/SectionTable.h"
#include "core/SourceError.h"
#include "core/ToolFiles.h"

namespace quill::tools {
namespace {

// The directory is a macro the build has to define, so these tests read the content files from the
// source tree and not copies embedded in the program.
std::string contentFile(const std::string& name) { return readWholeFile(std::string(QUILL_CONTENT_DIR) + "/" + name); }

TEST(SectionTable, TheCompiledTableIsTheFilesAndEverySectionOpens) {
  const std::vector<SectionSpec> table = parseSectionTable(contentFile("sections.table"));
  // This has to stop the test on a mismatch, because the loop below indexes the compiled table by
  // the parsed table's positions and would read past its end.
  ASSERT_EQ(content::sections.size(), table.size());
  int articles = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const SectionEntry& entry = content::sections[i];
    // Ids count from 1 in table order, so the entry at index 0 has id 1.
    EXPECT_EQ(entry.id, static_cast<int>(i) + 1);
    EXPECT_EQ(entry.name, table[i].name);
    EXPECT_EQ(entry.label, table[i].label);
    // Only the number of opening steps is compared here, not what each step does.
    EXPECT_EQ(entry.entry.size(), table[i].entry.size()) << entry.name;
    if (entry.kind == SectionKind::Article) ++articles;
  }
  // Each compiled entry of kind Article is matched by one element of articleSections, so adding an
  // article to only one of them fails here.
  EXPECT_EQ(articles, static_cast<int>(content::articleSections.size()));
}

TEST(SectionTable, TheCommittedTourIsTheOneTheTableWrites) {
  const std::vector<SectionSpec> table = parseSectionTable(contentFile("sections.table"));
  // The tour depends on more than the section table: it also needs the page count of each article,
  // keyed by section name, and the number of screens in the two screen sections.
  TourCounts counts;
  for (const SectionLayout& laid : parseArticleLayout(contentFile("articles.layout")).sections) {
    counts.articlePages[laid.name] = static_cast<int>(laid.pages.size());
  }
  counts.reviewScreens = static_cast<int>(content::reviewScreens.size());
  counts.listingScreens = static_cast<int>(parseListingLayout(contentFile("listing.layout")).screens.size());
  // The committed script is compared as a whole with freshly generated text, so a change to the
  // table, to a page count or to a screen count that alters the tour fails here until the script
  // is written again.
  EXPECT_EQ(readWholeFile(QUILL_TOUR_SCRIPT), issueTour(table, counts))
      << "the tour is out of date: cmake --build build --target quill_write_tour";
}

// Ten complete entries, the first given as `first`.
std::string tableWith(const std::string& first) {
  std::string text = first;
  for (int id = 2; id <= 10; ++id) {
    text += "section " + std::to_string(id) + " greetings s" + std::to_string(id) + " LABEL\n" +
            "  zone x 340 y 0-17 before none noshow\n  tour key\n";
  }
  return text;
}

constexpr const char* kZoneAndTour = "  zone x 340 y 0-17 before none noshow\n  tour key\n";

TEST(SectionTable, AnIncompleteOrBrokenEntryIsRefusedAtItsLine) {
  const struct Case {
    std::string text;
    int line;
    std::string message;
  } cases[] = {
      {tableWith(std::string("section 1 article a A\n") + kZoneAndTour + "  leave menu\n"), 1,
       "section 1 (a) has no 'enter' line"},
      {tableWith(std::string("section 1 article a A\n") + kZoneAndTour + "  enter background page\n"), 1,
       "has no 'leave' line"},
      {tableWith("section 1 article a A\n  tour key\n  enter background page\n  leave menu\n"), 1,
       "has no 'zone' line"},
      {tableWith("section 1 listing a A\n  zone x 340 y 0-17 before none noshow\n"), 1, "has no 'tour' line"},
      {tableWith(std::string("section 1 article a A\n") + kZoneAndTour + "  enter clear page\n  leave menu\n"), 1,
       "must show the background and draw the page"},
      {tableWith(std::string("section 1 article a A\n") + kZoneAndTour + "  enter background page\n  leave fade-in\n"),
       1, "must show the menu picture"},
      {tableWith(std::string("section 1 reviews a A\n") + kZoneAndTour + "  enter background page\n"), 1,
       "is not an article"},
      {tableWith(std::string("section 1 listing a\n") + kZoneAndTour), 1, "write a section as"},
      {tableWith(std::string("section 1 poem a A\n") + kZoneAndTour), 1, "kind 'poem' is not one of"},
      {tableWith(std::string("section 2 listing a A\n") + kZoneAndTour), 1, "where section 1 is due"},
      {tableWith(std::string("section 1 listing a A\n") + kZoneAndTour + "  zone x 1 y 0-1 before none show\n"), 4,
       "'zone' is given twice"},
      {tableWith(std::string("section 1 listing a A\n") + "  zone x 340 y 17-0 before none show\n  tour key\n"), 2,
       "FROM is past TO"},
      {tableWith(std::string("section 1 article a A\n") + kZoneAndTour + "  enter background page twirl\n"), 4,
       "step 'twirl'"},
      {tableWith(std::string("section 1 listing s2 A\n") + kZoneAndTour), 4, "the name 's2' is taken"},
      {"  zone x 340 y 0-17 before none noshow\n", 1, "before the first section"},
      {std::string("section 1 listing a A\n") + kZoneAndTour, 0, "the menu has 10 buttons, and the table names 1"},
  };
  for (const Case& c : cases) {
    try {
      parseSectionTable(c.text);
      // Reached only if the parser accepts the broken table; without it such a case would pass
      // silently.
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << error.what();
      // The message is matched by a part of it, so the text around that part may change freely.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(SectionTable, ALabelKeepsItsSpacesAndAZoneItsCalls) {
  // The label runs from its first non-space character to the comment sign. The two spaces between
  // its words stay, while the spaces before it and those in front of '#' are dropped.
  const std::vector<SectionSpec> table =
      parseSectionTable(tableWith("section 1 listing a   REVIEW  SCREENS   # a comment\n"
                                  "  zone x 348 y 40-58 before read show\n  tour mouse\n"));
  EXPECT_EQ(table[0].label, "REVIEW  SCREENS");
  EXPECT_EQ(table[0].zone.xFrom, 348);
  EXPECT_EQ(table[0].zone.yTo, 58);
  EXPECT_EQ(table[0].zone.before, ZoneCall::Read);
  EXPECT_TRUE(table[0].zone.showAfterX);
  EXPECT_EQ(table[0].tour, TourOpening::Mouse);
}

}  // namespace
}  // namespace quill::tools
