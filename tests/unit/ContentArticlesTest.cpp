/*
 * Runs small article and layout texts, written out in the tests, through the tools that turn them
 * into pages. Text is parsed into pages of slots, which are then compared with the layout. Faults
 * in an article file are gathered in a list, so the tests compare that list whole; a fault in a
 * layout is thrown as a SourceError and ends the parse. A separate check looks at how one page's
 * last words meet the next page's first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ArticleBuild.h"
#include "core/ArticleLayout.h"
#include "core/ArticleText.h"
#include "core/PageTurns.h"
#include "core/SourceError.h"

namespace quill::tools {
namespace {

// Joins the problems one to a line, so that a single comparison covers their number, order and
// wording. A build without problems gives an empty string.
std::string problemsOf(const ArticleBuild& build) {
  std::string text;
  for (const std::string& problem : build.problems) {
    text += problem + "\n";
  }
  return text;
}

// The section "demo" laid out as layoutPages, its file demo.txt holding fileText.
ArticleBuild buildDemo(const std::string& layoutPages, const std::string& fileText) {
  const ArticleLayout layout = parseArticleLayout("section 1 demo\n" + layoutPages);
  return buildArticleSection(layout.sections.at(0), ArticleSources{"demo.layout", "art", {{"demo.txt", fileText}}});
}

TEST(ArticleText, ReadsSlotsAsWrittenAndPcCharacters) {
  // The bar is what makes a line a slot: the bare line of spaces is skipped, while "|   " is a
  // slot holding three spaces. A lone "|" is a slot with an empty line and "~" a slot with none.
  // The carriage return at the end of the last slot is not part of its text.
  const ArticleText text = parseArticleText(
      "# a comment, then a blank line\n"
      "\n"
      "page 1\n"
      "|  leading and trailing spaces  \n"
      "|\n"
      "~\n"
      "   \n"
      "|\tTabbed\t\n"
      "|   \n"
      "|caf\xC3\xA9 \xE2\x89\xA1 \xCE\xB1\r\n"
      "page 2\n");
  ASSERT_EQ(text.problems.size(), 0u) << text.problems.front().what();
  ASSERT_EQ(text.pages.size(), 2u);
  const auto& slots = text.pages[0].slots;
  // Only the first six slots are listed; the elements left out are empty optionals, so the loop
  // also checks that the rest of the page is empty. The accented and Greek letters and the sign
  // between them each become one PC byte.
  const std::optional<std::string> expected[kPageSlots] = {
      "  leading and trailing spaces  ", "", std::nullopt, "\tTabbed\t", "   ", "caf\x82 \xF0 \xE0"};
  for (int i = 0; i < kPageSlots; ++i) {
    const auto& slot = slots[static_cast<std::size_t>(i)];
    EXPECT_EQ(slot ? std::optional(slot->pcBytes) : std::nullopt, expected[i]) << "slot " << i + 1;
  }
  EXPECT_EQ(slots[3]->fileLine, 8);
  EXPECT_EQ(slots[5]->utf8, "caf\xC3\xA9 \xE2\x89\xA1 \xCE\xB1");
  EXPECT_EQ(text.pages[1].fileLine, 11);
  // A page header with nothing after it still makes a page, with all its slots empty.
  for (const auto& slot : text.pages[1].slots) {
    EXPECT_FALSE(slot.has_value());
  }
}

// Slots are numbered from 0 in the array but from 1 in the description, so elements 0, 4 and 13
// read "1,5,14". The longest line is the last, four characters with its leading space, and the
// codes listed are the two outside 32..126.
TEST(ArticleText, TextSlotsIgnoreEmptyAndSpaceOnlyLines) {
  ArticlePage page;
  page.slots[0] = "x";
  page.slots[1] = "";
  page.slots[2] = "   ";
  page.slots[4] = "\tx";
  page.slots[13] = " y \x9C";
  const PageShape shape = shapeOf(page);
  EXPECT_EQ(describeSlots(shape.textSlots), "1,5,14");
  EXPECT_EQ(shape.longest, 4);
  EXPECT_EQ(describeCodes(shape.codes), "09,9C");
}

TEST(ArticleBuild, StopsABadFileWithTheLineAndTheRule) {
  const std::string fifteenSlots = [] {
    std::string text = "page 1\n";
    for (int slot = 1; slot <= 15; ++slot) {
      text += "|line\n";
    }
    return text;
  }();
  struct Case {
    const char* what;
    std::string layoutPages;
    std::string file;
    std::string problems;
  };
  // Columns count characters from 1 and include the bar: in "|5 " followed by the euro sign, that
  // sign is column 4. Literals such as "a\x1B" "b" are split because a hex escape takes in every
  // hex digit that follows, and b is one. Differences from the layout are reported on the page's
  // header line; a wrong number of pages belongs to no line and has none.
  const Case cases[] = {
      {"15 slots", "page 1 text 1-14 longest 4 codes -\n", fifteenSlots,
       "art/demo.txt:16: page 1: a page holds at most 14 lines (this one lists 15)\n"},
      {"54 characters", "page 1 text 1 longest 53 codes -\n", "page 1\n|" + std::string(54, 'x'),
       "art/demo.txt:1: page 1: longest line 54 characters (slot 1) but the layout has 53\n"
       "art/demo.txt:2: page 1, slot 1: a line holds at most 53 characters (this one 54)\n"},
      {"a character with no PC code", "page 1 text 1 longest 8 codes -\n", "page 1\n|5 \xE2\x82\xAC each\n",
       "art/demo.txt:2: page 1, slot 1: column 4: U+20AC has no PC character\n"},
      {"a control character", "page 1 text 1 longest 3 codes -\n",
       "page 1\n|a\x1B"
       "b\n",
       "art/demo.txt:2: page 1, slot 1: column 3: control character U+001B\n"},
      {"slots against the layout", "page 1 text 1-3 longest 3 codes -\n", "page 1\n|one\n|two\n|   \n",
       "art/demo.txt:1: page 1: slots with text 1-2 but the layout has 1-3\n"},
      {"longest line against the layout", "page 1 text 1-2 longest 5 codes -\n", "page 1\n|one\n|three \n",
       "art/demo.txt:1: page 1: longest line 6 characters (slot 2) but the layout has 5\n"},
      {"codes against the layout", "page 1 text 1 longest 4 codes 09\n",
       "page 1\n|\t \xC2\xA3"
       "1\n",
       "art/demo.txt:1: page 1: codes outside 32..126 09,9C but the layout has 09; 9C first in "
       "slot 1\n"},
      {"pages against the layout", "page 1 text 1 longest 1 codes -\npage 2 text 1 longest 1 codes -\n", "page 1\n|a\n",
       "art/demo.txt: the file has 1 page but the layout has 2\n"},
      {"a line without markup", "page 1 text 1 longest 1 codes -\n", "page 1\n|a\n b\n",
       "art/demo.txt:3: page 1: the line is no markup: it starts with none of '#', 'page N', "
       "'|', '~'\n"},
      {"text after the tilde", "page 1 text 1 longest 1 codes -\n", "page 1\n~a\n|a\n",
       "art/demo.txt:1: page 1: slots with text 2 but the layout has 1\n"
       "art/demo.txt:2: page 1, slot 1: '~' (an empty slot) stands alone on its line; a slot "
       "with text starts with '|'\n"},
      {"a slot before the first page", "page 1 text 1 longest 1 codes -\n", "|a\npage 1\n|a\n",
       "art/demo.txt:1: a slot before the first 'page N'\n"},
      {"a page out of order", "page 1 text 1 longest 1 codes -\npage 2 text 1 longest 1 codes -\n",
       "page 1\n|x\npage 3\n|a\n",
       "art/demo.txt:3: page 3 where page 2 is due; pages are numbered 1, 2, 3, ... in order\n"},
      {"a page start without its number", "page 1 text 1 longest 1 codes -\n", "page 1\n|a\npage one\n",
       "art/demo.txt:3: page 1: write a page start as 'page N', N its number\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(problemsOf(buildDemo(c.layoutPages, c.file)), c.problems) << c.what;
  }
}

TEST(ArticleBuild, ListsEveryProblemOfAFileInLineOrder) {
  // Reading goes on after a fault, both within a line and on the lines after it. The two euro
  // signs are three bytes each, yet they are reported at columns 2 and 3, as columns count
  // characters.
  const ArticleBuild build = buildDemo("page 1 text 1-2 longest 2 codes -\n",
                                       "page 1\n"
                                       "|a\x07\n"
                                       "|\xE2\x82\xAC\xE2\x82\xAC\n"
                                       "oops\n");
  EXPECT_EQ(problemsOf(build),
            "art/demo.txt:2: page 1, slot 1: column 3: control character U+0007\n"
            "art/demo.txt:3: page 1, slot 2: column 2: U+20AC has no PC character\n"
            "art/demo.txt:3: page 1, slot 2: column 3: U+20AC has no PC character\n"
            "art/demo.txt:4: page 1: the line is no markup: it starts with none of '#', "
            "'page N', '|', '~'\n");
}

TEST(ArticleBuild, NamesMissingFilesAndFilesNoSectionTakes) {
  // The layout asks for first.txt and second.txt, the sources hold first.txt and notes.txt, so
  // there is one file too few and one too many.
  const ArticleLayout layout = parseArticleLayout(
      "section 1 first\npage 1 text 1 longest 1 codes -\n"
      "section 2 second\npage 1 text 1 longest 1 codes -\n");
  const ArticleBuild build = buildArticles(
      layout, ArticleSources{"dir/issue.layout", "art", {{"first.txt", "page 1\n|a\n"}, {"notes.txt", ""}}});
  EXPECT_EQ(problemsOf(build),
            "dir/issue.layout:3: section 2 second: its file art/second.txt is missing\n"
            "art/notes.txt: no section of issue.layout takes this file\n");
  // A missing file does not hold back the section that could be built. The size is asserted first
  // because element 0 is read next.
  ASSERT_EQ(build.sections.size(), 1u);
  EXPECT_EQ(build.sections[0].name, "first");
}

// Page 1 ends with `end`, page 2 starts with `start`: what the page turn splits, each split
// on its own line.
std::string pageTurnProblems(const std::string& end, const std::string& start) {
  const ArticleText text = parseArticleText("page 1\n|Opening line.\n|" + end + "\n~\npage 2\n|" + start + "\n");
  std::string problems;
  for (const SourceError& split : pageTurnSplits(text)) {
    problems += describeAt("art/demo.txt", split.line(), split.what()) + "\n";
  }
  return problems;
}

TEST(ArticleText, FindsANameANumberOrAPhraseSplitAtAPageTurn) {
  struct Case {
    std::string end, start, expected;
  };
  const std::string where = "art/demo.txt:3: page 1: the page turn splits ";
  // The message quotes the word on each side of the turn, with its punctuation, as in "Halden's /
  // Rest.". Whether there is a split depends on the words that meet: "600" before "visitors" is
  // one, but 2400 in the last case stands earlier in its line and is none.
  const Case cases[] = {
      {"and it crashed twice at Halden's", "Rest. Even so,",
       where + "a name: \"Halden's / Rest.\"; move the words onto one page\n"},
      {"the music compo went to Lark of Parallax", "Nine for \"Snowmelt\".",
       where + "a name: \"Parallax / Nine\"; move the words onto one page\n"},
      {"was a different animal. With over 600", "visitors it is the biggest",
       where + "a number and its unit: \"600 / visitors\"; move the words onto one page\n"},
      {"It costs 129 pounds, and the programmer's", "kit is free.",
       where + "a phrase: \"programmer's / kit\"; move the words onto one page\n"},
      {"was seen twice this month at the", "offices of Gullwing.",
       where + "a phrase: \"the / offices\"; move the words onto one page\n"},
      // A clause that ends at the turn, or a sentence that runs on in lower case, is no split.
      {"pixel by pixel.", "They hid it", ""},
      {"with data compression", "and fax thrown in.", ""},
      {"did their best, but on", "Saturday night",
       where + "a phrase: \"on / Saturday\"; move the words onto one page\n"},
      {"--- BYTEFEST ---", "Bytefest, held in", ""},
      {"and the 2400 line stays for those", "of you with slow modems", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pageTurnProblems(c.end, c.start), c.expected) << c.end << " / " << c.start;
  }
}

TEST(ArticleBuild, ReportsATabRunIntoItsText) {
  // Slot 1 has text right after its tab and is the only one reported. Slot 2 has the space that is
  // asked for, and in slot 3 a tab followed by another tab passes too. The layout's longest 12 is
  // slot 2: the tab, the space and ten characters. With code 09 listed as well, no layout mismatch
  // gets in among the expected problems.
  const ArticleBuild build =
      buildDemo("page 1 text 1-3 longest 12 codes 09\n", "page 1\n|\tTHE REPORT\n|\t THE REPORT\n|x\t\t - Quire\n");
  EXPECT_EQ(problemsOf(build),
            "art/demo.txt:2: page 1, column 2: a tab shows as a ring; put a space after it so "
            "that it stands apart from the text\n");
}

TEST(ArticleLayout, RefusesLayoutsThatBreakTheRulesWithTheirLine) {
  struct Case {
    const char* what;
    std::string text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"slot past 14", "section 1 a\npage 1 text 1-15 longest 5 codes -\n", 2, "text: '15' is not a number in 1..14"},
      {"line past 53", "section 1 a\npage 1 text 1 longest 54 codes -\n", 2, "longest: '54' is not a number in 0..53"},
      {"a printable code", "section 1 a\npage 1 text 1 longest 5 codes 41\n", 2, "codes: 41 is a plain character"},
      {"code 0, which no page can show", "section 1 a\npage 1 text 1 longest 5 codes 00\n", 2,
       "codes: 00 is no character a page can show"},
      {"pages out of order", "section 1 a\npage 2 text 1 longest 5 codes -\n", 2, "page 2 where page 1 is due"},
      {"a section without pages", "# none\nsection 1 a\nsection 2 b\npage 1 text 1 longest 1 codes -\n", 2,
       "section a has no pages"},
      {"a section twice", "section 1 a\npage 1 text 1 longest 1 codes -\nsection 1 b\n", 3,
       "the layout has that section already, on line 1"},
  };
  for (const Case& c : cases) {
    try {
      parseArticleLayout(c.text);
      // Reached only when the parser did not throw, so a layout that is wrongly accepted fails its
      // case.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << c.what;
      // The line must match exactly, but the message only has to contain the given part, so its
      // wording around that part may change.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace quill::tools
