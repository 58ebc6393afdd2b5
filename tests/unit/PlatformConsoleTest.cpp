// The console device: colours, cursor rules, scrolling and line input.
#include <gtest/gtest.h>

#include <string>

#include "platform/KeyTranslation.h"
#include "platform/Pc.h"
#include "support/TestHost.h"

namespace quill {
namespace {

// Runs small programs on an emulated PC and checks what its console leaves in video memory, the
// cursor, the sound and the pending line. Keys are queued on a TestHost first; runProgram then
// builds a Pc on that host and runs the body. The checks sit inside the body because the Pc is
// gone once runProgram returns. Many bodies begin with clearConsole, which removes the starting
// prompt so that positions count from the top left corner.
constexpr PcKey kY{0x15}, kE{0x12}, kS{0x1F}, kA{0x1E}, kZ{0x2C}, kEnter{0x1C}, kBackspace{0x0E}, kEsc{0x01},
    kDownGrey{0x50, true}, kSpace{0x39};

// A cell takes two bytes, character then attribute, so row 1 starts at byte 160. Trailing blanks
// are cut, which makes a blank row compare equal to an empty string.
std::string rowText(const Pc& pc, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    text += static_cast<char>(pc.vga().textMemory[static_cast<std::size_t>((row * 80 + column) * 2)]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Column and row count from 0 here, unlike those of gotoCell, which start at 1.
std::uint8_t attributeAt(const Pc& pc, int column, int row) {
  return pc.vga().textMemory[static_cast<std::size_t>((row * 80 + column) * 2 + 1)];
}

// Runs body as the program; returns the exit status.
template <typename Body>
int runProgram(test::TestHost& host, Body body, PcConfig config = {}) {
  Pc pc(host, config);
  return pc.run([&](Pc& machine) { body(machine); });
}

TEST(TextColour, KeepsBackgroundAndTurnsHighColoursIntoBlink) {
  struct Case {
    std::uint8_t attribute, colour, expected;
  };
  // The colour's low four bits become the foreground, and a colour above 15 sets bit 7, the blink.
  // Colour 25 is 0x19, so attribute 0x10 keeps background 1 and gives 0x99; colour 7 on 0x8F
  // clears the blink and gives 0x07.
  for (const Case c : {Case{0x07, 15, 0x0F}, Case{0x17, 15, 0x1F}, Case{0x10, 25, 0x99}, Case{0x00, 25, 0x89},
                       Case{0x8F, 7, 0x07}, Case{0x4E, 0xF3, 0xC3}, Case{0x70, 0, 0x70}}) {
    EXPECT_EQ(attributeWithTextColour(c.attribute, c.colour), c.expected)
        << "attribute " << int(c.attribute) << " colour " << int(c.colour);
  }
}

TEST(Console, StartsOnTheDosScreenWithTheCommandAtItsPromptAndTheCursorBelow) {
  test::TestHost host;
  runProgram(host, [](Pc& pc) {
    EXPECT_EQ(pc.console().attribute(), 0x07);
    EXPECT_EQ(pc.videoMode(), 0x03);
    const std::string expected[] = {"C:\\>cd \\mags\\quill", "", "C:\\MAGS\\QUILL>QUILL"};
    for (int row = 0; row < 25; ++row) {
      EXPECT_EQ(rowText(pc, row), row < 3 ? expected[row] : "") << "row " << row;
    }
    EXPECT_EQ(pc.vga().cursorRow, 3);
    EXPECT_EQ(pc.vga().cursorColumn, 0);
  });
}

TEST(Console, EightyCharactersAndALineEndLeaveOneEmptyLine) {
  test::TestHost host;
  runProgram(host, [](Pc& pc) {
    pc.clearConsole();
    // The 80th character already moves the cursor to the next row, so the line end that follows
    // moves down once more and row 1 stays empty.
    pc.writeText(std::string(80, 'x'));
    EXPECT_EQ(pc.vga().cursorRow, 1);
    EXPECT_EQ(pc.vga().cursorColumn, 0);
    pc.writeLine("");
    EXPECT_EQ(pc.vga().cursorRow, 2);
    pc.writeLine("next");
    EXPECT_EQ(rowText(pc, 1), "");
    EXPECT_EQ(rowText(pc, 2), "next");
  });
}

TEST(Console, ControlCodesFollowTheOutputRules) {
  test::TestHost host;
  runProgram(host, [](Pc& pc) {
    pc.clearConsole();
    pc.writeText("ab\b\bX");  // backspace erases nothing
    EXPECT_EQ(rowText(pc, 0), "Xb");
    pc.writeText("\b\b\b");  // stops at the first column
    EXPECT_EQ(pc.vga().cursorColumn, 0);
    pc.writeText("\n\n");  // down in the same column
    pc.writeText("cd\r");
    EXPECT_EQ(pc.vga().cursorRow, 2);
    EXPECT_EQ(pc.vga().cursorColumn, 0);
    // The carriage return went back to column 0 without erasing, so these two glyphs overwrite
    // "cd".
    pc.writeText(std::string(1, '\x01') + "\t");  // other control codes are glyphs
    EXPECT_EQ(rowText(pc, 2), "\x01\t");
  });
}

TEST(Console, TheBottomRightCellScrollsTheScreenWithTheConsoleAttribute) {
  test::TestHost host;
  runProgram(host, [](Pc& pc) {
    pc.clearConsole();
    pc.writeText("top line");
    pc.setTextColour(0x1E);  // blink yellow, background stays black
    pc.gotoCell(80, 25);
    pc.writeText("Z");
    EXPECT_EQ(rowText(pc, 0), "");  // "top line" scrolled away
    EXPECT_EQ(rowText(pc, 23).back(), 'Z');
    EXPECT_EQ(rowText(pc, 24), "");
    // Colour 0x1E over black is 14 in the low bits plus blink in bit 7, 0x8E. The row that scrolls
    // in takes it, not the 0x07 the screen was cleared with.
    EXPECT_EQ(attributeAt(pc, 0, 24), 0x8E);
    EXPECT_EQ(pc.vga().cursorRow, 24);
    EXPECT_EQ(pc.vga().cursorColumn, 0);
  });
}

TEST(Console, GotoCellIgnoresPositionsOutsideTheWindow) {
  test::TestHost host;
  runProgram(host, [](Pc& pc) {
    pc.gotoCell(10, 5);
    // Columns run from 1 to 80 and rows from 1 to 25, while the cursor is stored from 0, hence 9
    // and 4 for (10, 5). One bad coordinate rejects the whole move.
    for (const auto& [column, row] : {std::pair{0, 5}, {81, 1}, {1, 0}, {1, 26}}) {
      pc.gotoCell(column, row);
      EXPECT_EQ(pc.vga().cursorColumn, 9);
      EXPECT_EQ(pc.vga().cursorRow, 4);
    }
    pc.gotoCell(80, 25);
    EXPECT_EQ(pc.vga().cursorColumn, 79);
    EXPECT_EQ(pc.vga().cursorRow, 24);
  });
}

TEST(Console, TheBellBeepsThroughTheSpeakerAndLeavesTheCursor) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    pc.clearConsole();
    // Filled with 1, so that the 1024 zeros counted below prove the render wrote silence to both
    // samples of all 512 frames.
    std::vector<std::int16_t> quiet(2 * 512, 1);
    host.audio().renderAudio(quiet.data(), 512);
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), 0), 1024);
    pc.writeText("\a");
    EXPECT_EQ(pc.vga().cursorColumn, 0);
    std::vector<std::int16_t> beep(2 * 512);
    host.audio().renderAudio(beep.data(), 512);
    EXPECT_GT(*std::max_element(beep.begin(), beep.end()), 1000);
  });
}

TEST(LineInput, ReadCharGivesTheFirstCharacterAndSkipLineTheRest) {
  test::TestHost host;
  for (const PcKey key : {kY, kE, kS, kEnter}) host.queueKey(key);
  runProgram(host, [&](Pc& pc) {
    pc.clearConsole();
    EXPECT_EQ(pc.readChar(), 'y');
    pc.skipLine();
    EXPECT_EQ(rowText(pc, 0), "yes");  // the echo
    EXPECT_EQ(pc.vga().cursorRow, 1);
    EXPECT_TRUE(pc.console().pendingInput().empty());
  });
}

TEST(LineInput, AnEmptyLineGivesCrAndTheFollowingSkipLineSwallowsTheNextLine) {
  test::TestHost host;
  for (const PcKey key : {kEnter, kY, kEnter, kA, kEnter}) host.queueKey(key);
  runProgram(host, [&](Pc& pc) {
    // An empty line is stored as a CR and an LF; taking the CR leaves the LF pending.
    EXPECT_EQ(pc.readChar(), 13);
    pc.skipLine();  // starts at the LF, so it reads "y" and its Enter whole
    EXPECT_EQ(pc.readChar(), 'a');
  });
}

TEST(LineInput, EditingKeysAndKeysThatAddNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<PcKey, bool>> keys;  // key, with Ctrl
    std::string line;
  };
  const std::vector<Case> cases = {
      {"Backspace removes the last", {{kY, false}, {kE, false}, {kBackspace, false}, {kS, false}}, "ys"},
      {"Ctrl-S removes the last", {{kY, false}, {kE, false}, {kS, true}}, "y"},
      {"Esc removes them all", {{kY, false}, {kE, false}, {kEsc, false}, {kA, false}}, "a"},
      {"Ctrl-A removes them all", {{kY, false}, {kA, true}, {kS, false}}, "s"},
      {"Ctrl-Z adds nothing", {{kY, false}, {kZ, true}}, "y"},
      {"an extended key adds nothing", {{kDownGrey, false}, {kY, false}}, "y"},
      {"Backspace on an empty line", {{kBackspace, false}, {kE, false}}, "e"},
  };
  for (const Case& c : cases) {
    test::TestHost host;
    for (const auto& [key, ctrl] : c.keys) host.queueKey(key, ctrl);
    host.queueKey(kEnter);
    runProgram(host, [&](Pc& pc) {
      pc.clearConsole();
      std::string line;
      // The first readChar collects the whole edited line up to Enter. The later calls take its
      // stored characters one at a time, and the loop stops at the CR with the LF still to come.
      for (std::uint8_t ch = pc.readChar(); ch != 13; ch = pc.readChar()) line += static_cast<char>(ch);
      EXPECT_EQ(line, c.line) << c.what;
      EXPECT_EQ(pc.readChar(), 10) << c.what;
      EXPECT_EQ(rowText(pc, 0), c.line) << c.what << ": the echo shows the line as stored";
    });
  }
}

TEST(LineInput, APendingSecondCodeIsDroppedBeforeTheLine) {
  test::TestHost host;
  host.queueKey(kDownGrey);
  host.queueKey(kY);
  host.queueKey(kEnter);
  runProgram(host, [&](Pc& pc) {
    EXPECT_EQ(pc.getKeyChar(), 0);
    EXPECT_TRUE(pc.keyAvailable());  // Down's second code waits
    // Without the drop, Down's second code, 80, would enter the line as a "P" ahead of the "y".
    EXPECT_EQ(pc.readChar(), 'y');
  });
}

TEST(LineInput, CountsAtMost126CharactersAndEchoesThroughTheBios) {
  test::TestHost host;
  for (int i = 0; i < 130; ++i) host.queueKey(kSpace);
  host.queueKey(kEnter);
  runProgram(host, [&](Pc& pc) {
    pc.setVideoMode(0x13);
    pc.gotoCell(1, 1);
    pc.setTextColour(0);
    EXPECT_EQ(pc.readChar(), ' ');
    // Of the 130 spaces 126 are kept, and Enter still ends the line. One was taken by readChar,
    // which leaves 125 and the CR and LF.
    EXPECT_EQ(pc.console().pendingInput().size(), 125u + 2u);
  });
}

TEST(LineInput, TheEchoDrawsOnTheGraphicsScreenEvenWhenWritingDirect) {
  test::TestHost host;
  host.queueKey(kA);
  host.queueKey(kEnter);
  runProgram(host, [&](Pc& pc) {
    pc.setVideoMode(0x13);
    pc.setTextColour(14);
    ASSERT_TRUE(pc.console().directWrite());
    pc.readChar();
    int lit = 0;
    // Mode 0x13 has one byte for each pixel and 320 to a line, so these loops cover the top left
    // 8x8 cell, where the echo starts.
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) lit += pc.vga().graphicsMemory[static_cast<std::size_t>(y * 320 + x)] == 14;
    }
    EXPECT_GT(lit, 8);  // the glyph of "a" in colour 14
  });
}

}  // namespace
}  // namespace quill
