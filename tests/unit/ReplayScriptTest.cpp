/*
 * Runs small replay scripts through parseReplayScript and checks either the commands that come
 * back or the line number and message of the ScriptError thrown. Two tables drive the main tests,
 * one of accepted lines and one of refused scripts, and a trace names the row at fault. Times are
 * written in milliseconds and held as whole microseconds. The later tests call the snap name,
 * quoting and time helpers directly, since their limits are easier to pin down without a script
 * around them.
 */
#include "host/virtual/ReplayScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill {
namespace {

using Kind = ScriptCommand::Kind;

constexpr PcKey kKeyA{0x1E};
// The key named down needs the second field set as well as its code; a and shift leave that field
// at its default.
constexpr PcKey kKeyDown{0x50, true};
constexpr PcKey kKeyShift{0x2A};

struct GoodLine {
  const char* line;
  Kind kind;
  std::uint64_t timeUs;
  // The key comes first, then the modifiers: shift and ctrl set the first two flags, alt the
  // third. Rows without a key leave it empty, and the test compares that too.
  ScriptKey key;
  // Counted in half steps of the script's x, so 12.5 is held as 25 and 319.5 as 639. The y value
  // is held as written.
  int mouseX;
  int mouseY;
  const char* snapName;
};

TEST(ReplayScript, ReadsEachCommand) {
  // The rows also pin down what the syntax tolerates: modifiers in any order or case, tabs, a
  // comment after the command, a trailing CR, and a y of 100.0 whose fraction is zero.
  const GoodLine cases[] = {
      {"0 key a", Kind::Key, 0, {kKeyA}, 0, 0, ""},
      {"12.5 key shift+ctrl+a", Kind::Key, 12'500, {kKeyA, true, true, false}, 0, 0, ""},
      {"3 key ALT+A", Kind::Key, 3'000, {kKeyA, false, false, true}, 0, 0, ""},
      {"0.001 keydown down", Kind::KeyDown, 1, {kKeyDown}, 0, 0, ""},
      {"7 keydown shift", Kind::KeyDown, 7'000, {kKeyShift}, 0, 0, ""},
      {"100 mouse 0 0", Kind::Mouse, 100'000, {}, 0, 0, ""},
      {"100 mouse 319.5 199", Kind::Mouse, 100'000, {}, 639, 199, ""},
      {"100 mouse 12.5 7", Kind::Mouse, 100'000, {}, 25, 7, ""},
      {"100 mouse 160 100.0", Kind::Mouse, 100'000, {}, 320, 100, ""},
      {"5 button down", Kind::ButtonDown, 5'000, {}, 0, 0, ""},
      {"5 button up", Kind::ButtonUp, 5'000, {}, 0, 0, ""},
      {"9000 snap title-screen_2", Kind::Snap, 9'000'000, {}, 0, 0, "title-screen_2"},
      {"1 break", Kind::Break, 1'000, {}, 0, 0, ""},
      {"\t2\tclose   # the window's close box", Kind::Close, 2'000, {}, 0, 0, ""},
      {"4 key enter\r", Kind::Key, 4'000, {{0x1C}}, 0, 0, ""},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.line);
    const ReplayScript script = parseReplayScript(c.line);
    // Stops the test before commands[0] is read from an empty list.
    ASSERT_EQ(script.commands.size(), 1u);
    const ScriptCommand& command = script.commands[0];
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.timeUs, c.timeUs);
    EXPECT_EQ(command.lineNumber, 1);
    EXPECT_EQ(command.key, c.key);
    EXPECT_EQ(command.mouseX, c.mouseX);
    EXPECT_EQ(command.mouseY, c.mouseY);
    EXPECT_EQ(command.snapName, c.snapName);
  }
}

TEST(ReplayScript, SkipsCommentsAndBlankLinesButCountsThem) {
  const ReplayScript script = parseReplayScript(
      "# a replay\n"
      "\n"
      "100 key a  # first\n"
      "   \n"
      "100 key b\n"
      "250.75 snap x\n");
  ASSERT_EQ(script.commands.size(), 3u);
  EXPECT_EQ(script.commands[0].lineNumber, 3);
  EXPECT_EQ(script.commands[1].lineNumber, 5);
  // Two commands may share a time; only going backwards is refused.
  EXPECT_EQ(script.commands[1].timeUs, 100'000u);
  EXPECT_EQ(script.commands[2].lineNumber, 6);
  EXPECT_EQ(script.lastTimeUs(), 250'750u);
  EXPECT_EQ(parseReplayScript("# nothing\n").lastTimeUs(), 0u);
}

TEST(ReplayScript, LinesEndWithLfCrLfOrALoneCr) {
  const ReplayScript script = parseReplayScript("0 key a\r100 key b\r\n\r200 key c\n\n300 snap d");
  ASSERT_EQ(script.commands.size(), 4u);
  const int lines[] = {1, 2, 4, 6};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(script.commands[i].lineNumber, lines[i]) << i;
  EXPECT_EQ(script.commands[3].snapName, "d");
  try {
    parseReplayScript("0 key a\r\r5 jump\r");
    // Reached only when nothing was thrown; without it, a script wrongly accepted would pass the
    // test.
    ADD_FAILURE() << "accepted";
  } catch (const ScriptError& error) {
    EXPECT_EQ(error.lineNumber, 3);
  }
}

struct BadScript {
  const char* text;
  int lineNumber;
  // Matched anywhere in the message, so the wording around it may change freely.
  const char* messagePart;
};

TEST(ReplayScript, RefusesBadLinesWithTheirNumber) {
  // Rows of several lines check state carried along the script: the previous time, the keys held
  // and the snap names used. The literal with \x01 is split because a hex escape takes in every
  // hex digit after it, and the b would become part of it.
  const BadScript cases[] = {
      {"0 key a\n10 jump\n", 2, "unknown command \"jump\""},
      {"key a\n", 1, "bad time \"key\""},
      {"-5 key a\n", 1, "bad time"},
      {"1.2345 key a\n", 1, "bad time"},
      {"1. key a\n", 1, "bad time"},
      {".5 key a\n", 1, "bad time"},
      {"1e3 key a\n", 1, "bad time"},
      {"100\n", 1, "a command must follow"},
      {"100 key a\n# fine\n99.5 key b\n", 3, "99.5 is before the previous line's 100"},
      {"0 key foo\n", 1, "unknown key name \"foo\""},
      {"0 key shift+shift+a\n", 1, "unknown key name"},
      {"0 key\n", 1, "key takes one key name"},
      {"0 key a b\n", 1, "key takes one key name"},
      {"0 keydown ctrl+a\n", 1, "keydown takes a single key"},
      {"0 keydown a\n1 keydown a\n", 2, "already held"},
      {"0 keyup a\n", 1, "not held"},
      {"0 keydown a\n1 keyup a\n2 keyup a\n", 3, "not held"},
      {"0 keydown a\n1 key a\n", 2, "is held down"},
      {"0 mouse 320 0\n", 1, "bad mouse position \"320 0\""},
      {"0 mouse 10.25 0\n", 1, "bad mouse position"},
      {"0 mouse 10 200\n", 1, "bad mouse position"},
      {"0 mouse 10 5.5\n", 1, "bad mouse position"},
      {"0 mouse -1 5\n", 1, "bad mouse position"},
      {"0 mouse 10\n", 1, "mouse takes x and y"},
      {"0 button left\n", 1, "button takes down or up"},
      {"0 snap ../escape\n", 1, "bad snap name"},
      {"0 snap a/b\n", 1, "bad snap name"},
      {"0 snap ..\n", 1, "bad snap name"},
      {"0 snap a\x01"
       "b\n",
       1, "bad snap name \"a\\x01b\""},
      {"0 jump\x7F\x1B[2J\n", 1, "unknown command \"jump\\x7F\\x1B[2J\""},
      {"0 snap\n", 1, "snap takes one name"},
      {"0 snap a\n1 snap a\n", 2, "used twice"},
      {"0 break now\n", 1, "break takes nothing more"},
  };
  for (const BadScript& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseReplayScript(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& error) {
      EXPECT_EQ(error.lineNumber, c.lineNumber);
      EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
    }
  }
}

TEST(ReplayScript, KeyReleasedCanBeHeldAgain) {
  // Holding shift does not block "key shift+a", although a held a does block "key a" in the table
  // above.
  const ReplayScript script =
      parseReplayScript("0 keydown shift\n1 key shift+a\n2 keyup shift\n3 keydown shift\n4 keyup shift\n");
  EXPECT_EQ(script.commands.size(), 5u);
}

TEST(ReplayScript, SnapNames) {
  // The limit counts bytes and is inclusive: this length passes and one byte more is refused
  // below.
  const std::string longest(kMaxSnapNameBytes, 'n');
  for (const std::string& good : {std::string("a"), std::string("menu.1"), std::string("x-y_z"), std::string(".hidden"),
                                  std::string("caf\xC3\xA9"), longest}) {
    EXPECT_TRUE(isValidSnapName(good)) << good;
  }
  // Two dots in a row are refused even inside a name, while the single leading dot of ".hidden" is
  // accepted.
  for (const std::string& bad :
       {std::string(""), std::string("."), std::string(".."), std::string("a..b"), std::string("a/b"),
        std::string("/abs"), std::string("a\\b"), std::string("tab\there"), std::string("del\x7F"), longest + "n"}) {
    EXPECT_FALSE(isValidSnapName(bad)) << bad;
  }
}

TEST(ReplayScript, QuotedTextIsShortAndPrintable) {
  const std::string sixty(60, 'x');
  struct Case {
    std::string text;
    std::string expected;
  };
  // The limit of 60 counts characters of the input, not bytes or escaped output. 59 x's and one
  // two-byte character fit, and 60 control bytes grow to 240 characters before the dots.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {sixty, "\"" + sixty + "\""},
      {sixty + "y", "\"" + sixty + "\"..."},
      {"tab\tcr\rlf\nbell\x07"
       "del\x7F",
       "\"tab\\tcr\\rlf\\nbell\\x07del\\x7F\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {std::string(59, 'x') + "\xC3\xA9\xC3\xA9", "\"" + std::string(59, 'x') + "\xC3\xA9\"..."},  // whole characters
      {std::string(1 << 20, '\x01'), "\"" +
                                         [] {
                                           std::string escapes;
                                           for (int i = 0; i < 60; ++i) escapes += "\\x01";
                                           return escapes;
                                         }() +
                                         "\"..."},
  };
  for (const Case& c : cases) EXPECT_EQ(quoteForMessage(c.text), c.expected) << c.expected;
}

TEST(ReplayScript, MillisecondsAsMicroseconds) {
  EXPECT_EQ(parseMillisecondsAsUs("0"), 0u);
  EXPECT_EQ(parseMillisecondsAsUs("60000"), 60'000'000u);
  // The fraction is read as thousandths: .25 means 250 and .007 means 7.
  EXPECT_EQ(parseMillisecondsAsUs("0.25"), 250u);
  EXPECT_EQ(parseMillisecondsAsUs("7.007"), 7'007u);
  EXPECT_FALSE(parseMillisecondsAsUs(""));
  EXPECT_FALSE(parseMillisecondsAsUs("1,5"));
  // Refused although 99999999999999 ms would still fit 64 bits as microseconds, so the accepted
  // range ends below that of the type.
  EXPECT_FALSE(parseMillisecondsAsUs("99999999999999"));
}

}  // namespace
}  // namespace quill
