/*
 * Checks the conversion between code page 437 and Unicode, first for single codes and then for
 * whole strings. pcGlyphToUnicode and unicodeToPc must undo each other, apart from code 0, which
 * looks like a space. The two string converters differ below code 32: a screen dump shows a glyph
 * there, while text keeps the byte.
 */
#include "host/Cp437.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(Cp437, GlyphsOfSampleCodes) {
  struct Case {
    std::uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x07, U'•'}, {0x09, U'○'},      {0x0D, U'♪'}, {0x10, U'►'},
      {0x1A, U'→'}, {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'},      {0x7F, U'⌂'}, {0x80, U'Ç'},
      {0x9B, U'¢'}, {0x9E, U'₧'}, {0xA9, U'⌐'}, {0xB0, U'░'}, {0xB2, U'▓'},      {0xB3, U'│'}, {0xC4, U'─'},
      {0xC9, U'╔'}, {0xCE, U'╬'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'},      {0xE1, U'ß'}, {0xE6, U'µ'},
      {0xEC, U'∞'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pcGlyphToUnicode(c.code), c.glyph) << "code " << int(c.code);
  }
}

TEST(Cp437, UnicodeToPcInvertsTheTableForEveryCode) {
  for (int code = 0; code < 256; ++code) {
    const auto back = unicodeToPc(pcGlyphToUnicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    // Code 0 shows a space like code 32; the space belongs to 32.
    EXPECT_EQ(*back, code == 0 ? 32 : code) << "code " << code;
  }
}

TEST(Cp437, UnicodeToPcRejectsWhatThePcCannotShow) {
  // Tab is refused although PC code 9 has a glyph, because that glyph is a circle with its own
  // Unicode character. In the same way 127 is a house, so the ASCII loop below stops at 126.
  for (char32_t codePoint : {U'\0', U'\t', U'\n', U'\x7F', U'€', U'ő', U'😀', U'\uFFFD'}) {
    EXPECT_FALSE(unicodeToPc(codePoint).has_value()) << std::hex << unsigned(codePoint);
  }
  for (char32_t ascii = 32; ascii <= 126; ++ascii) {
    EXPECT_EQ(unicodeToPc(ascii), std::optional<std::uint8_t>(ascii));
  }
}

TEST(Cp437, ScreenDumpShowsEveryByteAsItsGlyph) {
  // The explicit length of 7 is needed because the sample contains a zero byte, which would end a
  // plain C string early.
  EXPECT_EQ(pcScreenToUtf8(std::string_view("\x01\tA\xB0\xC4\x00\xFF", 7)), "☺○A░─ \u00A0");
}

TEST(Cp437, TextKeepsBytesBelow128AndConvertsTheUpperHalf) {
  EXPECT_EQ(pcTextToUtf8(std::string_view("\tx=\x82\x01\x9B\xDB\n", 8)), "\tx=é\x01¢█\n");
  EXPECT_EQ(pcTextToUtf8(""), "");
}

}  // namespace
}  // namespace quill
