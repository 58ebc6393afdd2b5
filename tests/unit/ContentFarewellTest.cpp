// The farewell lines as compiled into the program.
#include <gtest/gtest.h>

#include <string_view>

#include "content/IssueContent.h"

namespace quill {
namespace {

// The lengths are pinned exactly, so a character added to or lost from any of the six lines fails
// here, even where the text still reads well.
TEST(ContentFarewell, LinesHaveTheLengthsOfTheirRows) {
  struct Case {
    int number;
    std::string_view line;
    std::size_t length;
  };
  const Case cases[] = {{1, content::farewellLine1, 45}, {2, content::farewellLine2, 59},
                        {3, content::farewellLine3, 57}, {4, content::farewellLine4, 45},
                        {5, content::farewellLine5, 22}, {6, content::farewellLine6, 30}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.line.size(), c.length) << "line " << c.number;
    for (char character : c.line) {
      // The cast matters where char is signed: a PC character of 128 or more would otherwise
      // compare as a negative number and fail the test.
      EXPECT_GE(static_cast<std::uint8_t>(character), 32) << "line " << c.number;  // writeLine acts on controls
    }
    // A trailing blank is counted in the length, so the size check alone could not tell it from
    // text.
    EXPECT_NE(c.line.back(), ' ') << "line " << c.number;
  }
  // Line 3 continues line 2's sentence, indented by 14 spaces.
  EXPECT_EQ(content::farewellLine3.find_first_not_of(' '), 14u);
}

TEST(ContentFarewell, CreditsNameTheMagazineItsCoderAndMusician) {
  struct Case {
    int number;
    std::string_view line;
    std::string_view name;
  };
  const Case cases[] = {{1, content::farewellLine1, "QUILL"},           {1, content::farewellLine1, "Nib"},
                        {1, content::farewellLine1, "Inkwell Designs"}, {3, content::farewellLine3, "Quire"},
                        {4, content::farewellLine4, "Quire"},           {6, content::farewellLine6, "Serif"}};
  for (const Case& c : cases) {
    EXPECT_NE(c.line.find(c.name), std::string_view::npos) << "line " << c.number << " names " << c.name;
  }
}

}  // namespace
}  // namespace quill
