/*
 * Checks a crunched screen against its art and its manifest, and the manifest parser itself. Art
 * text is parsed and encoded, and checkCrunchedScreen then returns a list of problems instead of
 * throwing, so one screen can report several. Each problem carries a row counted from 1, or 0 when
 * it concerns the stream as a whole. Manifest faults do throw, as a SourceError with the line.
 * placeProblem separately compares the place a manifest names with the one the build uses.
 */
#include "core/ScreenChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AnsiArt.h"
#include "core/CrunchEncoder.h"
#include "core/ScreenManifest.h"
#include "core/SourceError.h"

namespace quill::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A three-row screen whose only content is an "X" at row 2, column 5.
const char* const kManifest =
    "# small screen\n"
    "name small\n"
    "symbol smallScreen\n"
    "length 8          # 15 16 24 25 3 X 24 24\n"
    "newlines 3\n"
    "starts-with 15 16 24\n"
    "rows 2..2\n"
    "first-visible 2 5\n";
// Encodes to exactly the eight bytes the manifest asks for: foreground 15, background 16, a new
// line, a run of four spaces (25, 3), the X and two new lines. The broken cases below each change
// one thing in this art or in the manifest.
const char* const kGoodArt = "\r\n    \x1b[1;37mX\r\n\r\n";

std::vector<ScreenProblem> checkArt(const std::string& ansi, const std::string& manifest = kManifest) {
  const TextArt art = parseAnsiArt(ansi);
  // Art and stream come from the same text, so what this reports normally stems from the
  // manifest's demands, not from a difference between the two.
  return checkCrunchedScreen(parseScreenManifest(manifest), art, encodeCrunched(art));
}

std::string joined(const std::vector<ScreenProblem>& problems) {
  std::string text;
  for (const ScreenProblem& problem : problems) {
    // No problems give an empty string, so a test can compare with "" and print the whole list
    // when it fails.
    text += std::to_string(problem.row) + ": " + problem.message + "\n";
  }
  return text;
}

TEST(CrunchChecks, AGoodScreenPasses) {
  EXPECT_EQ(encodeCrunched(parseAnsiArt(kGoodArt)), (Bytes{15, 16, 24, 25, 3, 'X', 24, 24}));
  EXPECT_EQ(joined(checkArt(kGoodArt)), "");
}

TEST(CrunchChecks, BrokenArtIsRejectedWithRowAndReason) {
  struct Case {
    const char* what;
    std::string ansi;
    std::string manifestExtra;
    int row;
    const char* message;
  };
  // The extra text is added after the complete manifest, so a key given again replaces the earlier
  // value: "length 1240" overrides 8. Stream bytes count from 0 and columns from 1. An X in the
  // first cell is therefore byte 2, with value 88, after the two opening colour codes. A space on
  // a coloured background counts as visible, which is why it breaks the rule for columns 1..4.
  const Case cases[] = {
      {"stream too long", "\r\n    \x1b[1;37mXY\r\n\r\n", "", 0, "the stream is 9 bytes; the manifest wants 8"},
      {"stream length asked differently", kGoodArt, "length 1240\n", 0, "the manifest wants 1240"},
      {"a row too many", "\r\n    \x1b[1;37mX\r\n\r\n\r\n", "", 0, "4 new-line codes; the manifest wants 3"},
      {"opening bytes", "\x1b[1;37mX\r\n    X\r\n\r\n", "", 0, "byte 2 of the stream is 88, the manifest wants 24"},
      {"opening foreground", "\r\n    \x1b[1;36mX\r\n\r\n", "", 0, "byte 0 of the stream is 11"},
      {"first visible too early", "\r\n   \x1b[1;37mX\r\n\r\n", "", 2, "column 4 is not blank; columns 1..4 must be"},
      {"first visible too late", "\r\n     \x1b[1;37mX\r\n\r\n", "", 2, "column 5 is blank"},
      {"coloured blank is visible", "\r\n\x1b[44m \x1b[0;1;37m   X\r\n\r\n", "", 2, "column 1 is not blank"},
      {"row outside the range", "\r\n    \x1b[1;37mX\r\n.\r\n", "", 3, "only rows 2..2 may"},
      {"range end receives nothing", kGoodArt, "rows 2..3\n", 3, "row receives no cells"},
  };
  for (const Case& c : cases) {
    const std::vector<ScreenProblem> problems = checkArt(c.ansi, kManifest + c.manifestExtra);
    bool found = false;
    for (const ScreenProblem& problem : problems) {
      // Row and message must match in the same problem. Others may stand beside it: an X one
      // column early makes column 4 visible and also leaves column 5 blank.
      found = found || (problem.row == c.row && problem.message.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.what << "; got:\n" << joined(problems);
  }
}

TEST(CrunchChecks, BrokenStreamsAreRejected) {
  const TextArt art = parseAnsiArt("\x1b[1;37mAB\r\n");
  // With only a name and a symbol the manifest sets no length, row or opening demands, so the
  // cases test the stream rules and the comparison with the art.
  const ScreenManifest manifest = parseScreenManifest("name s\nsymbol s\n");
  struct Case {
    Bytes stream;
    int row;
    const char* message;
  };
  // These streams are written by hand, as they have to contain faults. Code 25 needs a count after
  // it and code 26 a count and a character; a stream that ends before them is reported at the
  // code's own byte, 5 here. In the last case A and B plus 79 spaces, stored as 78, make 81 cells.
  const Case cases[] = {
      {{15}, 0, "must open with a foreground code"},
      {{16, 15, 'A', 'B', 24}, 0, "must open with a foreground code"},
      {{15, 16, 'A', 'B', 24, 25}, 0, "ends inside the run code at byte 5"},
      {{15, 16, 'A', 'B', 24, 26, 3}, 0, "ends inside the run code at byte 5"},
      {{15, 16, 'A', 28, 'B', 24}, 0, "no-op code 28 at byte 3"},
      {{15, 16, 'A', 'C', 24},
       1,
       "column 2: the art has character 42h in attribute 0Fh, the stream decodes to character 43h"},
      {{15, 16, 'A', 'B', 25, 78, 24}, 1, "line runs to 81 cells"},
  };
  for (const Case& c : cases) {
    const std::vector<ScreenProblem> problems = checkCrunchedScreen(manifest, art, c.stream);
    bool found = false;
    for (const ScreenProblem& problem : problems) {
      found = found || (problem.row == c.row && problem.message.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.message << "; got:\n" << joined(problems);
  }
  // The same art with a correct stream reports nothing, which shows that the faults above come
  // from the streams and not from the bare manifest.
  EXPECT_EQ(joined(checkCrunchedScreen(manifest, art, {15, 16, 'A', 'B', 24})), "");
}

TEST(CrunchChecks, ManifestReadsEveryKey) {
  // The length line also proves that a comment after a value is ignored: it has numbers of its
  // own, and the length is still 8.
  const ScreenManifest manifest = parseScreenManifest(kManifest);
  EXPECT_EQ(manifest.name, "small");
  EXPECT_EQ(manifest.symbol, "smallScreen");
  EXPECT_EQ(manifest.lengthBytes, 8);
  EXPECT_EQ(manifest.newLineCount, 3);
  EXPECT_EQ(manifest.startsWith, (Bytes{15, 16, 24}));
  ASSERT_TRUE(manifest.rowsWithCells.has_value());
  EXPECT_EQ(manifest.rowsWithCells->first, 2);
  EXPECT_EQ(manifest.rowsWithCells->last, 2);
  ASSERT_EQ(manifest.firstVisible.size(), 1u);
  EXPECT_EQ(manifest.firstVisible[0].row, 2);
  EXPECT_EQ(manifest.firstVisible[0].column, 5);
}

TEST(CrunchChecks, ManifestPlacesItsScreenWhereTheBuildDoes) {
  const ScreenManifest own = parseScreenManifest("name title\nsymbol titleScreen\n");
  const ScreenManifest third = parseScreenManifest("name review3\ntable reviewScreens 3\n");
  ASSERT_TRUE(third.tableEntry.has_value());
  EXPECT_EQ(third.tableEntry->symbol, "reviewScreens");
  EXPECT_EQ(third.tableEntry->index, 3);

  // An empty table name stands for a screen that has its own symbol instead of a place in a table.
  EXPECT_FALSE(placeProblem(own, "", 1).has_value());
  EXPECT_FALSE(placeProblem(third, "reviewScreens", 3).has_value());
  struct Case {
    const ScreenManifest* manifest;
    const char* table;
    int index;
    const char* message;
  };
  // Both the table and the index must agree with the build: entry 3 of reviewScreens is refused as
  // entry 2 and also as entry 3 of another table.
  const Case cases[] = {
      {&third, "reviewScreens", 2, "as entry 2 of reviewScreens; the manifest must say 'table reviewScreens 2'"},
      {&third, "listingScreens", 3, "the manifest must say 'table listingScreens 3'"},
      {&own, "reviewScreens", 1, "the manifest must say 'table reviewScreens 1'"},
      {&third, "", 1, "puts the screen in the table reviewScreens, but the build makes it a screen of its own"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> problem = placeProblem(*c.manifest, c.table, c.index);
    // The problem is dereferenced next, so the test must stop here if there is none.
    ASSERT_TRUE(problem.has_value()) << c.message;
    EXPECT_NE(problem->find(c.message), std::string::npos) << *problem;
  }
}

TEST(CrunchChecks, BadManifestsAreRejectedWithTheirLine) {
  struct Case {
    std::string text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"name a\nsymbol b\nlenght 3\n", 3, "unknown key 'lenght'"},
      {"name a\nsymbol b\nlength 3x\n", 3, "not a number"},
      {"name a\nsymbol b\nlength 70000\n", 3, "not a number in 0..65535"},
      {"name a\nsymbol b\nnewlines\n", 3, "takes 1 value"},
      {"name a\nsymbol b\nstarts-with 15 256\n", 3, "not a number in 0..255"},
      {"name a\nsymbol b\nrows 3-19\n", 3, "FIRST..LAST"},
      {"name a\nsymbol b\nrows 19..3\n", 3, "is empty"},
      {"name a\nsymbol b\n\nfirst-visible 3 81\n", 4, "not a number in 1..80"},
      {"name a\nsymbol 9lives\n", 2, "not a C++ name"},
      {"symbol b\n", 0, "no name"},
      {"name a\n", 0, "no symbol and no table entry"},
      {"name a\nsymbol b\ntable t 1\n", 0, "both a symbol and a table entry"},
      {"name a\ntable reviewScreens\n", 2, "table takes 2 values"},
      {"name a\ntable reviewScreens 0\n", 2, "not a number in 1..255"},
      {"name a\ntable 6screens 1\n", 2, "not a C++ name"},
  };
  for (const Case& c : cases) {
    try {
      parseScreenManifest(c.text);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << c.message;
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace quill::tools
