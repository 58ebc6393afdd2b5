/*
 * Packs UTF-8 text into PC bytes under one rule per line and checks both the accepted and the
 * refused inputs. Rule texts go through parseLineRule into a TextPackRules, which packTextLines
 * then applies to the file in order, the first rule to the first line. Good files are compared
 * byte by byte, and bad ones must throw a SourceError with the right line and message. Lengths and
 * columns count characters, not UTF-8 bytes.
 */
#include "core/TextPack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/SourceError.h"

namespace quill::tools {
namespace {

TextPackRules rulesFor(std::vector<std::string> ruleTexts, bool rejectTabs = false, bool rejectTrailingSpaces = false) {
  TextPackRules rules;
  for (const std::string& ruleText : ruleTexts) {
    // A malformed rule text throws std::invalid_argument here, before any file is packed.
    rules.lines.push_back(parseLineRule(ruleText));
  }
  rules.rejectTabs = rejectTabs;
  rules.rejectTrailingSpaces = rejectTrailingSpaces;
  return rules;
}

TEST(TextPack, ConvertsLinesToPcBytesKeepingSpaces) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> rules;
    std::vector<std::string> pcBytes;
  };
  // The length in a rule is that of the converted line: the accented word with two blocks takes 12
  // bytes in UTF-8 but 7 on the PC, hence a=7. A final line end does not open another line, so
  // "Hello\nWorld\n" needs two rules, just as it does without that line end.
  const Case cases[] = {
      {"ASCII with a final line end", "Hello\nWorld\n", {"a=5", "b"}, {"Hello", "World"}},
      {"no final line end", "Hello\nWorld", {"a", "b"}, {"Hello", "World"}},
      {"CR LF line ends", "one\r\ntwo\r\n", {"a=3", "b=3"}, {"one", "two"}},
      {"byte-order mark skipped", "\xEF\xBB\xBFhi\n", {"a=2"}, {"hi"}},
      {"accents and blocks", "caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x88\n", {"a=7"}, {"caf\x82 \xB0\xDB"}},
      {"PC symbols", "\xE2\x98\xBA\xE2\x99\xAA\xE2\x8C\x82\n", {"a=3"}, {"\x01\x0D\x7F"}},
      {"leading and inner spaces kept", "              the rest  here\n", {"a=28"}, {"              the rest  here"}},
      {"trailing spaces kept unless rejected", "x  \n", {"a=3"}, {"x  "}},
      {"empty line in the middle", "a\n\nb\n", {"a", "b=0", "c"}, {"a", "", "b"}},
      {"tab kept as code 9", "\tint x;\n", {"a=7"}, {"\tint x;"}},
  };
  for (const Case& c : cases) {
    const std::vector<PackedLine> packed = packTextLines(c.file, rulesFor(c.rules));
    // The loop below indexes the expected lines by the packed ones, so a different count must end
    // the test first.
    ASSERT_EQ(packed.size(), c.pcBytes.size()) << c.what;
    for (std::size_t i = 0; i < packed.size(); ++i) {
      EXPECT_EQ(packed[i].pcBytes, c.pcBytes[i]) << c.what << ", line " << i + 1;
    }
  }
}

TEST(TextPack, KeepsSymbolsAndSourceText) {
  const std::vector<PackedLine> packed = packTextLines("\xC3\xA9t\xC3\xA9\n", rulesFor({"summer=3"}));
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(packed[0].symbol, "summer");
  // The source spelling is kept beside the converted bytes: five UTF-8 bytes here for a line of
  // three characters.
  EXPECT_EQ(packed[0].utf8, "\xC3\xA9t\xC3\xA9");
}

TEST(TextPack, RejectsBadLinesWithTheirLineNumber) {
  struct Case {
    const char* what;
    std::string file;
    TextPackRules rules;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"too short", "ok\nshort\n", rulesFor({"a=2", "b=6"}), 2, "b is 5 characters; it must be exactly 6"},
      {"too long", "toolong\n", rulesFor({"a=6"}), 1, "is 7 characters"},
      {"accents count once", "\xC3\xA9\xC3\xA9\n", rulesFor({"a=4"}), 1, "is 2 characters"},
      {"tab rejected", "x\n\ty\n", rulesFor({"a", "b"}, true), 2, "column 1: tab character"},
      {"trailing space rejected", "x \n", rulesFor({"a=2"}, false, true), 1, "ends in a space"},
      {"no PC character", "price 5\xE2\x82\xAC\n", rulesFor({"a"}), 1, "column 8: U+20AC has no PC character"},
      {"control character", "a\x07\n", rulesFor({"a"}), 1, "column 2: control character U+0007"},
      {"stray CR", "a\rb\n", rulesFor({"a"}), 1, "control character U+000D"},
      {"bad UTF-8", "ok\n\xC3(\n", rulesFor({"a", "b"}), 2, "column 1: not valid UTF-8"},
      {"overlong UTF-8", "\xC0\xA0\n", rulesFor({"a"}), 1, "not valid UTF-8"},
      {"cut-off UTF-8", "ab\xE2\x96", rulesFor({"a"}), 1, "column 3: not valid UTF-8"},
      {"too few lines", "one\n", rulesFor({"a", "b"}), 0, "has 1 lines; the build expects 2"},
      {"too many lines", "one\ntwo\n\n", rulesFor({"a", "b"}), 0, "has 3 lines"},
  };
  for (const Case& c : cases) {
    try {
      packTextLines(c.file, c.rules);
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << c.what;
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

TEST(TextPack, LineRulesNeedANameAndADecimalLength) {
  EXPECT_EQ(parseLineRule("welcomeLine1=58").exactLength, 58);
  EXPECT_FALSE(parseLineRule("farewell").exactLength.has_value());
  // The name must not be empty, start with a digit or hold a hyphen, and after '=' there must be
  // decimal digits and nothing else.
  for (const char* bad : {"", "=5", "1st=5", "a-b=5", "a=", "a=5x", "a=-1"}) {
    EXPECT_THROW(parseLineRule(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace quill::tools
