/*
 * Runs small listings and layouts through the layout parser and the listing builder, and checks
 * both what they accept and the exact wording of what they refuse. A layout text is parsed first,
 * and the parsed layout then steers how a listing is split into screens and which rules its lines
 * must meet. The two report faults differently: a bad listing comes back as a list of problems,
 * while a bad layout throws a SourceError that carries its line. The listing tests share one tiny
 * layout, so their expected numbers depend on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ListingBuild.h"
#include "core/ListingLayout.h"
#include "core/SourceError.h"

namespace quill::tools {
namespace {

// Two screens: the first with an empty line 2 and a brace on line 3, the second without
// either; one tab line, at most six characters a line.
constexpr const char* kLayout =
    "screen 1 lines 3 empty 2 braces 3 longest 5\n"
    "screen 2 lines 2 empty - braces - longest 4\n"
    "tab-lines 1\n"
    "width 6\n";

// Joins the problems into one text, one per line and in the order reported, so that a single
// comparison covers their wording, number and order. A listing without problems gives an empty
// text.
std::string problemsOf(const std::string& listing) {
  const ListingBuild build = buildListing(parseListingLayout(kLayout), "x.c", listing);
  std::string text;
  for (const std::string& problem : build.problems) {
    text += problem + "\n";
  }
  return text;
}

// Covers the conversions on the way in: the carriage return before a line end is dropped, and the
// three UTF-8 bytes E2 94 80 become the single PC character C4. That line therefore counts as four
// characters, the longest that screen 2 must have. A leading tab counts as one character, which
// makes the first line five long.
TEST(ListingBuild, SplitsAListingThatMeetsItsLayoutIntoItsScreens) {
  const ListingBuild build = buildListing(parseListingLayout(kLayout), "x.c",
                                          "\tabcd\n\n}\nab\r\n\xE2\x94\x80"
                                          "abc\n");
  // Stops here on failure, since the screens are indexed below. The message is evaluated only when
  // the check fails, so front() is not called on an empty list.
  ASSERT_TRUE(build.problems.empty()) << build.problems.front();
  ASSERT_EQ(build.screens.size(), 2u);
  EXPECT_EQ(build.screens[0], (std::vector<std::string>{"\tabcd", "", "}"}));
  EXPECT_EQ(build.screens[1], (std::vector<std::string>{"ab",
                                                        "\xC4"
                                                        "abc"}));
}

TEST(ListingBuild, StopsABadListingWithTheLineAndTheRule) {
  struct Case {
    const char* what;
    std::string listing;
    std::string problems;
  };
  const Case cases[] = {
      {"an empty line off its place", "\tabcd\n\n}\n\nabcd\n",
       "x.c:4: screen 2, line 1: an empty line, but the layout has the screen's empty lines "
       "at -\n"},
      {"an empty line missing", "\tabcd\nxy\n}\nab\nabcd\n",
       "x.c:2: screen 1, line 2: the layout has an empty line here\n"},
      {"a brace missing", "\tabcd\n\n};\nab\nabcd\n", "x.c:3: screen 1, line 3: the layout has a single brace here\n"},
      {"a one-character line off the braces", "\tabcd\n\n}\n{\nabcd\n",
       "x.c:4: screen 2, line 1: a one-character line, but the layout has the screen's single "
       "braces at -\n"},
      {"a screen's longest line", "\tabcd\n\n}\nab\nabc\n",
       "x.c:5: screen 2: the longest line has 3 characters but the layout has 4\n"},
      {"a line past the width", "\tabcd\n\n}\nab\nabcdefg\n",
       "x.c:5: the line has 7 characters; the layout allows at most 6\n"
       "x.c:5: screen 2: the longest line has 7 characters but the layout has 4\n"},
      {"a control code",
       "\tabcd\n\n}\nab\na\x1B"
       "cd\n",
       "x.c:5: column 2: control character U+001B\n"},
      {"a tab in mid-line", "\tabcd\n\n}\nab\nab\tc\n",
       "x.c:5: column 3: a tab after the indentation, which the PC shows as a ring in "
       "mid-line\n"},
      {"a character the PC has not",
       "\tabcd\n\n}\nab\n\xE2\x82\xAC"
       "abc\n",
       "x.c:5: column 1: U+20AC has no PC character\n"},
      {"the lines starting with a tab", " abcd\n\n}\nab\n\tabc\n\tab\n",
       "x.c: 2 lines start with a tab but the layout has 1\n"
       "x.c: the listing has 6 lines but the layout's screens take 5\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(problemsOf(c.listing), c.problems) << c.what;
  }
}

TEST(ListingLayout, RefusesLayoutsThatBreakTheRulesWithTheirLine) {
  const std::string totals = "tab-lines 1\nwidth 78\n";
  struct Case {
    std::string text;
    int line;
    std::string what;
  };
  const Case cases[] = {
      {"screen 1 lines 21 empty - braces - longest 5\n" + totals, 1, "lines: '21' is not a number in 1..20"},
      {"screen 1 lines 4 empty 5 braces - longest 5\n" + totals, 1, "empty: '5' is not a number in 1..4"},
      {"screen 1 lines 4 empty 2 braces 2 longest 5\n" + totals, 1, "line 2 cannot be both empty and a brace"},
      {"screen 1 lines 4 empty - braces 3,2 longest 5\n" + totals, 1, "braces: the positions of '3,2' must rise"},
      {"screen 2 lines 4 empty - braces - longest 5\n" + totals, 1,
       "screen 2 where screen 1 is due; screens are numbered 1, 2, 3, ... in order"},
      {"screen 1 lines 4 empty - braces - longest 5\ntab-lines 1\nwidth 80\n", 3,
       "width: '80' is not a number in 1..79"},
      {"screen 1 lines 4 empty - braces - longest 79\n" + totals, 1, "screen 1: longest 79 is wider than the width 78"},
      {"screen 1 lines 4 empty - braces - longest 5\nwidth 78\n", 0,
       "the layout needs its screens, 'tab-lines N' and 'width W'"},
  };
  for (const Case& c : cases) {
    // Reaching the statement after the call means that the layout was accepted, which is the
    // failure here. An exception of another type is not caught and fails the test through the
    // framework.
    try {
      parseListingLayout(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << c.text;
      EXPECT_EQ(std::string(error.what()), c.what) << c.text;
    }
  }
}

}  // namespace
}  // namespace quill::tools
