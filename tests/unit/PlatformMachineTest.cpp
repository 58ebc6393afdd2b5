// The emulated PC's keyboard BIOS, mouse driver, delay, files, heap, video
// modes and program end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/RomFont.h"
#include "platform/KeyTranslation.h"
#include "platform/Pc.h"
#include "platform/VideoBios.h"
#include "support/TestHost.h"

namespace quill {
namespace {

// Exercises the services an emulated PC gives a program, from keys, breaks and the mouse to files,
// memory, screen modes and the way a run ends. Most tests hand a body to runProgram, which builds
// a fresh Pc on the test's host and returns the exit status. Input reaches the machine either
// queued on the host or sent straight to its MachineInput while the body runs. A body can be cut
// short by the very call under test, so what must be known afterwards is kept in variables outside
// it, often filled by an onRunEnd hook.
constexpr PcKey kA{0x1E}, kEnter{0x1C}, kDownGrey{0x50, true}, kUpPad{0x48}, kUpGrey{0x48, true}, kF11{0x57};

template <typename Body>
int runProgram(test::TestHost& host, Body body, PcConfig config = {}) {
  Pc pc(host, config);
  return pc.run([&](Pc& machine) { body(machine); });
}

// The 4000 bytes are 80 * 25 cells of two bytes, of which the even ones are characters. Rows
// follow each other without a separator and blanks stay, so the text at the top left is at
// position 0.
std::string screenText(const Pc& pc) {
  std::string text;
  for (std::size_t i = 0; i < 4000; i += 2) text += static_cast<char>(pc.vga().textMemory[i]);
  return text;
}

// Both events go straight to the machine, bypassing the host's key queue, so the key is handled at
// once. A modifier counts if its own press was sent before and its release comes after.
void press(MachineInput& input, PcKey key) {
  input.keyboardEvent(key, true);
  input.keyboardEvent(key, false);
}

TEST(KeyboardBios, AnExtendedKeyLeavesItsSecondCodePending) {
  test::TestHost host;
  host.queueKey(kDownGrey);
  runProgram(host, [&](Pc& pc) {
    EXPECT_EQ(pc.getKeyChar(), 0);
    EXPECT_TRUE(pc.keyAvailable());
    EXPECT_EQ(pc.getKeyChar(), 80);  // Down's scan code, the same value as 'P'
    host.queueKey(kDownGrey);
    // An extended key comes back in one call as 256 plus its scan code: 256 + 80 = 336 for Down
    // and 256 + 72 = 328 for Up. The keypad's Up has the same scan code but is not extended, so it
    // can give a digit.
    EXPECT_EQ(pc.readKeyCode(), 336);
    host.queueKey(kUpGrey);
    EXPECT_EQ(pc.readKeyCode(), 328);
    host.queueKey(kUpPad);
    EXPECT_EQ(pc.readKeyCode(), '8') << "Num Lock is on at start";
    host.queueKey(kEnter);
    EXPECT_EQ(pc.readKeyCode(), 13);
  });
}

TEST(KeyboardBios, KeyAvailableCostsAPollOnlyWhenItFindsNothing) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    EXPECT_FALSE(pc.keyAvailable());
    EXPECT_EQ(host.polls, 1);
    // With a key in the buffer the answer comes without asking the host, so the poll count stays
    // at 1 from here on.
    host.pressNow(kA);
    EXPECT_TRUE(pc.keyAvailable());
    EXPECT_TRUE(pc.keyAvailable());  // nothing is taken
    EXPECT_EQ(host.polls, 1);
    EXPECT_EQ(pc.readKeyCode(), 'a');
  });
}

TEST(KeyboardBios, TheBufferHoldsFifteenKeysAndBeepsAtTheSixteenth) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    for (int i = 0; i < 15; ++i) press(host.input(), kA);
    std::vector<std::int16_t> audio(2 * 256);
    host.audio().renderAudio(audio.data(), 256);
    // Fifteen keys fit without a sound; only the key after them makes the beep that the next
    // render picks up.
    EXPECT_EQ(*std::max_element(audio.begin(), audio.end()), 0);
    press(host.input(), kEnter);  // dropped
    host.audio().renderAudio(audio.data(), 256);
    EXPECT_GT(*std::max_element(audio.begin(), audio.end()), 1000);
    int count = 0;
    // Each pass takes one key, so the loop ends when the buffer is empty. A stored Enter would
    // show up as a 13 among the letters.
    while (pc.keyAvailable()) {
      EXPECT_EQ(pc.readKeyCode(), 'a');
      ++count;
    }
    EXPECT_EQ(count, 15);
  });
}

TEST(KeyboardBios, EnhancedOnlyKeysAreDroppedByThePlainRead) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    press(host.input(), kF11);
    EXPECT_FALSE(pc.keyAvailable());
  });
}

TEST(KeyboardBios, CapsLockAndShiftGiveTheCaseOfLetters) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    MachineInput& input = host.input();
    press(input, kA);
    EXPECT_EQ(pc.readKeyCode(), 'a');
    pc.setKeyboardFlag(kFlagCapsLock, true);
    press(input, kA);
    EXPECT_EQ(pc.readKeyCode(), 'A');
    input.keyboardEvent(kKeyLeftShift, true);
    press(input, kA);
    // Shift is up again before the key is read, yet the letter is the shifted one: the character
    // is settled when the key goes down, not when the program reads it. With Caps Lock on, Shift
    // turns "A" back into "a".
    input.keyboardEvent(kKeyLeftShift, false);
    EXPECT_EQ(pc.readKeyCode(), 'a');
    press(input, kKeyCapsLock);  // the key toggles the same bit
    EXPECT_FALSE(pc.testKeyboardFlag(kFlagCapsLock));
  });
}

TEST(KeyboardFlag, SetInvertsTheMaskOnlyWhenItsTestDiffers) {
  struct Case {
    std::uint8_t before, mask;
    bool on;
    std::uint8_t after;
  };
  // The test of a mask passes when all of its bits are set, and a set that differs from it inverts
  // all of them. So 0x20 with mask 0x60 fails the test, and turning it on gives 0x20 ^ 0x60 =
  // 0x40. Mask 0 passes for any byte, so turning it off inverts no bits and 0xFF stays.
  const Case cases[] = {
      {0x00, 0x40, true, 0x40}, {0x40, 0x40, true, 0x40}, {0x40, 0x40, false, 0x00}, {0x23, 0x40, true, 0x63},
      {0x20, 0x60, true, 0x40}, {0x60, 0x60, true, 0x60}, {0x63, 0x40, false, 0x23}, {0xFF, 0x00, false, 0xFF},
  };
  for (const Case& c : cases) {
    test::TestHost host;
    runProgram(host, [&](Pc& pc) {
      // One bit at a time, because with a single-bit mask the inversion is a plain set or clear,
      // which brings the byte to c.before from any starting value.
      for (int bit = 0; bit < 8; ++bit) {
        pc.setKeyboardFlag(static_cast<std::uint8_t>(1 << bit), (c.before >> bit) & 1);
      }
      ASSERT_EQ(pc.keyboardFlagByte(), c.before);
      pc.setKeyboardFlag(c.mask, c.on);
      EXPECT_EQ(pc.keyboardFlagByte(), c.after) << int(c.before) << " mask " << int(c.mask);
    });
  }
  test::TestHost host;
  runProgram(host, [](Pc& pc) {
    EXPECT_TRUE(pc.testKeyboardFlag(0));
    EXPECT_FALSE(pc.testKeyboardFlag(0x60));  // Num Lock alone is on at start
    EXPECT_TRUE(pc.testKeyboardFlag(kFlagNumLock));
  });
}

TEST(CtrlBreak, EndsWithStatus255AtTheNextKeyReadAndShowsCaret) {
  test::TestHost host;
  bool returned = false;
  const int status = runProgram(host, [&](Pc& pc) {
    pc.clearConsole();
    host.input().keyboardEvent(kKeyCtrl, true);
    press(host.input(), kKeyPause);
    host.input().keyboardEvent(kKeyCtrl, false);
    // A waiting break counts as an available key, so a program that polls before it reads still
    // reaches the read that ends it.
    EXPECT_TRUE(pc.keyAvailable());
    pc.getKeyChar();
    returned = true;
  });
  EXPECT_EQ(status, 255);
  EXPECT_FALSE(returned);
}

TEST(CtrlBreak, IsNoticedAtTheNextConsoleWriteAndEmptiesTheBuffer) {
  test::TestHost host;
  std::string screen;
  // Starts as true, so the test fails if the hook below never runs or the typed "a" survives the
  // break.
  bool keyAfterBreak = true;
  const int status = runProgram(host, [&](Pc& pc) {
    // The hook runs after the break has ended the body but while the Pc still exists, the last
    // chance to look at its screen and buffer.
    pc.onRunEnd([&] {
      screen = screenText(pc);
      keyAfterBreak = pc.keyAvailable();
    });
    pc.clearConsole();
    press(host.input(), kA);
    host.input().keyboardEvent(kKeyCtrl, true);
    press(host.input(), kKeyScrollLock);
    host.input().keyboardEvent(kKeyCtrl, false);
    pc.delayMs(100);  // not a break test
    pc.writeLine("never shown");
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(screen.substr(0, 2), "^C");
  EXPECT_EQ(screen.find("never shown"), std::string::npos);
  EXPECT_FALSE(keyAfterBreak);
}

TEST(CtrlBreak, CtrlCTypedIsJustCharacterThree) {
  test::TestHost host;
  host.queueKey(PcKey{0x2E}, true);
  runProgram(host, [&](Pc& pc) { EXPECT_EQ(pc.getKeyChar(), 3); });
}

TEST(CtrlBreak, TheWindowsCloseIsABreakRequest) {
  test::TestHost host;
  int writes = 0;
  const int status = runProgram(host, [&](Pc& pc) {
    host.input().closeRequested();
    pc.delayMs(3000);
    pc.setTextColour(15);
    // Reached because neither the delay nor the colour change acts on the close request; the
    // writeLine ends the program before the second count.
    ++writes;
    pc.writeLine("stopped here");
    ++writes;
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(writes, 1);
}

TEST(Mouse, DriverCallsAndTheirResults) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    // The four values stand for registers: each call takes its function number from ax and writes
    // its results back, so ax is set again before every call.
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    pc.mouseCall(ax, bx, cx, dx);
    EXPECT_EQ(ax, 0xFFFF);
    EXPECT_EQ(bx, 0xFFFF);
    EXPECT_FALSE(pc.vga().pointerVisible);
    ax = 1;
    pc.mouseCall(ax, bx, cx, dx);
    EXPECT_TRUE(pc.vga().pointerVisible);
    ax = 1;
    pc.mouseCall(ax, bx, cx, dx);  // an extra show is ignored: one hide hides
    ax = 2;
    pc.mouseCall(ax, bx, cx, dx);
    EXPECT_FALSE(pc.vga().pointerVisible);

    pc.setVideoMode(0x13);
    // 341 is not a multiple of 8, so the text mode read below rounds it down to 42 * 8 = 336,
    // while 120 = 15 * 8 stays as it is.
    host.input().mouseMoved(341, 120);
    host.input().mouseButtons(1);
    const int pollsBefore = host.polls;
    ax = 3;
    pc.mouseCall(ax, bx, cx, dx);
    EXPECT_EQ(host.polls, pollsBefore + 1);
    EXPECT_EQ(bx, 1);
    EXPECT_EQ(cx, 341);
    EXPECT_EQ(dx, 120);
    pc.setVideoMode(0x03);
    ax = 3;
    pc.mouseCall(ax, bx, cx, dx);
    EXPECT_EQ(cx, 336);  // text mode: multiples of 8
    EXPECT_EQ(dx, 120);
  });
}

TEST(Mouse, WithoutADriverEveryCallLeavesItsValues) {
  test::TestHost host;
  PcConfig config;
  config.mouseInstalled = false;
  runProgram(
      host,
      [&](Pc& pc) {
        // Reset, show and read in turn. An ax that keeps the function number instead of 0xFFFF
        // tells the program that no driver answered, and bx stays 0 although a button is down.
        for (std::uint16_t function : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{3}}) {
          std::uint16_t ax = function, bx = 0, cx = 7, dx = 9;
          host.input().mouseButtons(1);
          pc.mouseCall(ax, bx, cx, dx);
          EXPECT_EQ(ax, function);
          EXPECT_EQ(bx, 0);
          EXPECT_EQ(cx, 7);
          EXPECT_EQ(dx, 9);
        }
        EXPECT_FALSE(pc.vga().pointerVisible);
      },
      config);
}

TEST(Delay, WaitsItsLengthAndZeroReturnsAtOnce) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    const std::uint64_t start = host.nowUs();
    pc.delayMs(0);
    EXPECT_EQ(host.nowUs(), start);
    pc.delayMs(20);
    EXPECT_EQ(host.nowUs(), start + 20000);
  });
}

// Gives each test a folder of its own, named after the test, with a small drive inside and one
// file beside that drive. The mixed case of the file and folder names is deliberate, as the tests
// ask for them in another case.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drive lies one folder down, so that the file outside it is the test's own too.
    folder_ = std::filesystem::temp_directory_path() /
              ("quill-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) / "drive";
    // Clears what an interrupted earlier run may have left, so the tests see just the files made
    // here.
    std::filesystem::remove_all(folder_.parent_path());
    std::filesystem::create_directories(folder_ / "Sub");
    // The stream is a temporary that closes at the end of the statement, so the ten bytes are in
    // the file before a test opens it.
    std::ofstream(folder_ / "QuillDat.Dat", std::ios::binary) << "0123456789";
    std::ofstream(folder_.parent_path() / "outside.dat") << "secret";
  }
  void TearDown() override { std::filesystem::remove_all(folder_.parent_path()); }
  std::filesystem::path folder_;
};

TEST_F(DosFiles, OpensCaseInsensitivelyAndReadsWhatArrives) {
  test::TestHost host(folder_);
  runProgram(host, [&](Pc& pc) {
    // A value no success would give, so the 0 checked below must have been written by the call.
    std::uint16_t error = 99;
    const DataFile file = pc.openDataFile("QUILLDAT.DAT", error);
    ASSERT_EQ(error, 0);
    std::uint8_t buffer[16] = {};
    const ReadResult first = pc.readBytes(file, buffer, 4);
    EXPECT_EQ(first.count, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0123");
    // Four of the ten bytes are gone, so a request for 16 gets the 6 that remain; a short count is
    // not an error.
    const ReadResult rest = pc.readBytes(file, buffer, 16);
    EXPECT_EQ(rest.count, 6);
    EXPECT_EQ(rest.dosError, 0);
    EXPECT_EQ(pc.closeDataFile(file), 0);
  });
}

TEST_F(DosFiles, RefusesNamesThatAreMissingOrLeaveTheFolder) {
  test::TestHost host(folder_);
  runProgram(host, [&](Pc& pc) {
    struct Case {
      std::string name;
      std::uint16_t error;
    };
    // Error 2 means not found and 5 marks a name that is a folder, here "Sub" matched without
    // regard to case. The last name is cut to 79 characters, but that still leaves 67 of the added
    // ones, so it does not match the real file.
    const Case cases[] = {{"missing.dat", 2},
                          {"../outside.dat", 2},
                          {"..\\outside.dat", 2},
                          {"/etc/passwd", 2},
                          {"C:QUILLDAT.DAT", 2},
                          {"", 2},
                          {"sub", 5},
                          {"QUILLDAT.DAT" + std::string(80, 'x'), 2}};
    for (const Case& c : cases) {
      std::uint16_t error = 0;
      EXPECT_EQ(pc.openDataFile(c.name, error), -1) << c.name;
      EXPECT_EQ(error, c.error) << c.name;
    }
    std::uint8_t buffer[4];
    // -1 is what a failed open returns; reading with it gives error 6, an invalid handle.
    EXPECT_EQ(pc.readBytes(-1, buffer, 4).dosError, 6);
  });
}

TEST_F(DosFiles, UsesOnlyTheFirst79CharactersOfAName) {
  // The name on disk is exactly as long as the limit, so the longer name below matches only if its
  // tail is cut off.
  std::ofstream(folder_ / std::string(79, 'n')) << "x";
  test::TestHost host(folder_);
  runProgram(host, [&](Pc& pc) {
    std::uint16_t error = 1;
    pc.openDataFile(std::string(79, 'N') + "IGNORED", error);
    EXPECT_EQ(error, 0);
  });
}

TEST(Heap, BlocksAreZeroedAndAnOverflowStopsWithError203) {
  test::TestHost host;
  const int status = runProgram(host, [&](Pc& pc) {
    std::uint8_t* block = pc.allocateBlock(40000);
    EXPECT_EQ(std::count(block, block + 40000, 0), 40000);
    // Dirties the block, so the 0 found after the next allocation shows that blocks are zeroed
    // each time, not just when the machine starts.
    block[5] = 1;
    pc.freeBlock(block);
    block = pc.allocateBlock(40000);
    EXPECT_EQ(block[5], 0);
    // While one block of 40000 is held not even a byte more fits. That also shows the free worked,
    // since the second block would not have fitted beside the first.
    pc.allocateBlock(1);
  });
  EXPECT_EQ(status, 203);
}

TEST(ProgramEnd, ShutdownActionsRunMostRecentFirst) {
  test::TestHost host;
  std::string order;
  const int status = runProgram(host, [&](Pc& pc) {
    pc.addShutdownAction([&] { order += "first "; });
    pc.addShutdownAction([&] { order += "second "; });
    pc.onRunEnd([&] { order += "release"; });
    pc.endProgram(7);
  });
  EXPECT_EQ(status, 7);
  EXPECT_EQ(order, "second first release");
}

TEST(ProgramEnd, TheRuntimeErrorStopWritesItsMessageAfterTheShutdown) {
  test::TestHost host;
  bool shutdown = false;
  std::string screen;
  const int status = runProgram(host, [&](Pc& pc) {
    pc.addShutdownAction([&] { shutdown = true; });
    // Hooks set with onRunEnd come after the shutdown actions and the message, so the captured
    // screen holds the final text.
    pc.onRunEnd([&] { screen = screenText(pc); });
    pc.stopWithRuntimeError(2);
  });
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(shutdown);
  EXPECT_NE(screen.find("Runtime error 002 at 0000:0E5C."), std::string::npos);
}

TEST(VideoModes, DefaultColoursAfterEachModeSet) {
  // 256 colours of three bytes, red, green and blue, each from 0 to 63; colour 0x06 starts at byte
  // 18.
  std::uint8_t dac[768];
  loadDefaultDac(0x13, dac);
  struct Entry {
    int index, r, g, b;
  };
  for (const Entry e : {Entry{0x06, 42, 21, 0}, Entry{0x0F, 63, 63, 63}, Entry{0x10, 0, 0, 0}, Entry{0x17, 24, 24, 24},
                        Entry{0x1F, 63, 63, 63}, Entry{0x20, 0, 0, 63}, Entry{0x28, 63, 0, 0}, Entry{0x30, 0, 63, 0},
                        Entry{0x37, 0, 16, 63}, Entry{0x38, 31, 31, 63}, Entry{0x68, 0, 0, 28}, Entry{0xF7, 11, 12, 16},
                        Entry{0xF8, 0, 0, 0}, Entry{0xFF, 0, 0, 0}}) {
    EXPECT_EQ(dac[3 * e.index], e.r) << e.index;
    EXPECT_EQ(dac[3 * e.index + 1], e.g) << e.index;
    EXPECT_EQ(dac[3 * e.index + 2], e.b) << e.index;
  }
  // The buffer still holds the table of mode 0x13, so entries must be overwritten: 0x38 goes from
  // 31, 31, 63 to 21, 21, 21. The brown 42, 21, 0 now sits at 0x14 instead of 0x06.
  loadDefaultDac(0x03, dac);
  for (const Entry e : {Entry{0x06, 42, 42, 0}, Entry{0x14, 42, 21, 0}, Entry{0x38, 21, 21, 21},
                        Entry{0x3F, 63, 63, 63}, Entry{0x40, 0, 0, 0}}) {
    EXPECT_EQ(dac[3 * e.index], e.r) << e.index;
    EXPECT_EQ(dac[3 * e.index + 1], e.g) << e.index;
    EXPECT_EQ(dac[3 * e.index + 2], e.b) << e.index;
  }
}

TEST(VideoModes, ModeSetClearsTheScreenAndHomesTheCursor) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    pc.gotoCell(10, 10);
    pc.setVideoMode(0x13);
    EXPECT_EQ(pc.videoMode(), 0x13);
    pc.frameBuffer()[100] = 9;
    // Setting the mode that is already active still clears the screen.
    pc.setVideoMode(0x13);
    EXPECT_EQ(pc.frameBuffer()[100], 0);
    pc.setVideoMode(0x03);
    EXPECT_EQ(pc.vga().cursorColumn, 0);
    EXPECT_EQ(pc.vga().cursorRow, 0);
    EXPECT_EQ(pc.vga().textMemory[0], ' ');
    EXPECT_EQ(pc.vga().textMemory[1], 0x07);
    // The last byte of 32 KB: the clear fills the whole text memory with blanks and 0x07, not just
    // the 4000 bytes on show.
    EXPECT_EQ(pc.vga().textMemory[32767], 0x07);
  });
}

TEST(GraphicsText, GlyphsTakeTheWholeAttributeAsColourAndStayInsideTheGrid) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    pc.setVideoMode(0x13);
    pc.setConsoleDirectWrite(false);
    pc.setTextColour(0x1C);  // blink bit plus 12: colour 0x8C
    pc.gotoCell(2, 1);
    pc.writeText("A");
    // A glyph is eight bytes, one for each pixel line, with the leftmost pixel in bit 7. Cell (2,
    // 1) starts 8 pixels from the left, hence the + 8 below.
    const std::uint8_t* glyph = romFont8x8.data() + 8 * 'A';
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t expected = (glyph[y] & (0x80 >> x)) ? 0x8C : 0;
        EXPECT_EQ(pc.frameBuffer()[y * 320 + 8 + x], expected) << x << "," << y;
      }
    }
    // Past column 40 nothing is stored, not even in the next pixel rows.
    std::vector<std::uint8_t> before(pc.frameBuffer(), pc.frameBuffer() + 65536);
    // The window is 80 columns wide, but 320 pixels hold 40 glyphs. Column 41 would start at pixel
    // 320, which is the first pixel of the line below, so an unchecked store would show up at the
    // left edge.
    pc.gotoCell(41, 1);
    pc.writeText(std::string(40, 'W'));
    pc.gotoCell(41, 25);
    pc.writeText("W");  // the bottom-right cell of the window: scrolls
    // The picture ends at 320 * 200 = 64000 bytes; the 1536 bytes after it must come through the
    // scroll unchanged.
    EXPECT_EQ(std::vector<std::uint8_t>(pc.frameBuffer() + 64000, pc.frameBuffer() + 65536),
              std::vector<std::uint8_t>(before.begin() + 64000, before.end()));
    for (int y = 0; y < 8; ++y) EXPECT_EQ(pc.frameBuffer()[(8 + y) * 320 + 8], 0) << "row 1 stays blank";
  });
}

TEST(GraphicsText, ClearingFillsTheScreenWithTheAttributeAsColour) {
  test::TestHost host;
  runProgram(host, [&](Pc& pc) {
    pc.setVideoMode(0x13);
    pc.setTextColour(5);
    pc.clearConsole();
    EXPECT_EQ(pc.frameBuffer()[0], 5);
    // 63999 is the last visible pixel, and the byte after it must stay 0, so the fill covers the
    // picture and no more.
    EXPECT_EQ(pc.frameBuffer()[63999], 5);
    EXPECT_EQ(pc.frameBuffer()[64000], 0);
  });
}

}  // namespace
}  // namespace quill
