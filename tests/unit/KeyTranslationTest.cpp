/*
 * Checks how a key and a byte of shift flags become the 16-bit word the keyboard BIOS stores, scan
 * code above and character below, or no word at all. Letters and function keys are worked out by
 * formula, and other keys are listed in a table of exact words. Three sweeps then go through all
 * keys and flag bytes and compare biosKeyWord with itself under changed flags, which proves rules
 * of precedence but not the words themselves. A last table covers isEnhancedOnly, which judges a
 * finished word without knowing the key.
 */
#include "platform/KeyTranslation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {
namespace {

// Short names for the flag bits, so that the tables below stay readable. They can be combined with
// | into one flag byte.
constexpr std::uint8_t kShiftL = kFlagLeftShift;
constexpr std::uint8_t kShiftR = kFlagRightShift;
constexpr std::uint8_t kCtrl = kFlagCtrl;
constexpr std::uint8_t kAlt = kFlagAlt;
constexpr std::uint8_t kCaps = kFlagCapsLock;
constexpr std::uint8_t kNum = kFlagNumLock;

// The same scan code can belong to two keys, told apart by the E0 prefix: grey(0x48) is the grey
// Up arrow, plain(0x48) the keypad's 8.
constexpr PcKey grey(std::uint8_t scanCode) { return PcKey{scanCode, true}; }
constexpr PcKey plain(std::uint8_t scanCode) { return PcKey{scanCode, false}; }

// Names the failing case in a message, for example "key E0 48h flags 02h". The longest such text
// is 20 characters, well within the buffer.
std::string describe(PcKey key, std::uint8_t flags) {
  char text[48];
  std::snprintf(text, sizeof text, "key %s%02Xh flags %02Xh", key.extended ? "E0 " : "", key.scanCode, flags);
  return text;
}

struct Letter {
  char lower;
  std::uint8_t scanCode;
};

// The letters by their rows on the keyboard: Q.. from 10h, A.. from 1Eh, Z.. from 2Ch.
std::vector<Letter> allLetters() {
  std::vector<Letter> letters;
  // Neighbouring letters in a row have consecutive scan codes, so the index is added to the first:
  // "e" is at index 2 of its row and gets 10h + 2 = 12h.
  auto addRow = [&](std::string_view row, std::uint8_t firstScanCode) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      letters.push_back({row[i], static_cast<std::uint8_t>(firstScanCode + i)});
    }
  };
  addRow("qwertyuiop", 0x10);
  addRow("asdfghjkl", 0x1E);
  addRow("zxcvbnm", 0x2C);
  return letters;
}

TEST(KeyTranslation, LettersUnderShiftCapsCtrlAndAlt) {
  std::vector<Letter> letters = allLetters();
  // The rows hold 10, 9 and 7 letters. A letter dropped from a row would otherwise go untested
  // without notice.
  ASSERT_EQ(letters.size(), 26u);
  for (const Letter& letter : letters) {
    // The scan code is widened to int before the shift, so no bits are lost. For "c", key 2Eh, the
    // words are 2E63h plain, 2E43h upper case and 2E03h with Ctrl, the letter's place in the
    // alphabet.
    std::uint16_t scan = letter.scanCode << 8;
    std::uint16_t lower = scan | static_cast<std::uint8_t>(letter.lower);
    std::uint16_t upper = scan | static_cast<std::uint8_t>(letter.lower - 'a' + 'A');
    std::uint16_t control = scan | static_cast<std::uint8_t>(letter.lower - 'a' + 1);
    struct State {
      std::uint8_t flags;
      std::uint16_t expected;
    };
    // Shift and Caps Lock cancel each other out, while two Shift keys count as one. Ctrl and Alt
    // override both, and with Alt the character byte is zero, so the word is the bare scan code.
    const State states[] = {
        {0, lower},
        {kShiftL, upper},
        {kShiftR, upper},
        {kShiftL | kShiftR, upper},
        {kCaps, upper},
        {kCaps | kShiftL, lower},
        {kCaps | kShiftR, lower},
        {kNum, lower},
        {kNum | kShiftL, upper},
        {kCtrl, control},
        {kCtrl | kShiftL, control},
        {kCtrl | kCaps, control},
        {kAlt, scan},
        {kAlt | kShiftL, scan},
        {kAlt | kCaps, scan},
        {kAlt | kCtrl, scan},
    };
    for (const State& state : states) {
      PcKey key = plain(letter.scanCode);
      EXPECT_EQ(biosKeyWord(key, state.flags), std::optional<std::uint16_t>(state.expected))
          << "letter " << letter.lower << ", " << describe(key, state.flags);
    }
    // With the E0 prefix a letter's scan code is no letter, and no word may be stored.
    EXPECT_EQ(biosKeyWord(grey(letter.scanCode), 0), std::nullopt) << letter.lower;
  }
}

TEST(KeyTranslation, FunctionKeysInAllFourStates) {
  for (std::uint8_t i = 0; i < 10; ++i) {
    // F1 to F10 have consecutive scan codes, and each modifier moves the whole block to another
    // base. F10, at i = 9, gives 4400h plain, 5D00h with Shift, 6700h with Ctrl and 7100h with
    // Alt. F11 and F12 lie outside this run and are in the word table.
    PcKey key = plain(0x3B + i);
    EXPECT_EQ(biosKeyWord(key, 0), (0x3B + i) << 8) << "F" << i + 1;
    EXPECT_EQ(biosKeyWord(key, kShiftL), (0x54 + i) << 8) << "Shift-F" << i + 1;
    EXPECT_EQ(biosKeyWord(key, kCtrl), (0x5E + i) << 8) << "Ctrl-F" << i + 1;
    EXPECT_EQ(biosKeyWord(key, kAlt), (0x68 + i) << 8) << "Alt-F" << i + 1;
    // Caps Lock and Num Lock together must leave the plain code as it is.
    EXPECT_EQ(biosKeyWord(key, kCaps | kNum), (0x3B + i) << 8) << "F" << i + 1;
  }
}

// One key press under a flag byte. An empty expected value means that nothing is stored, which
// differs from a word whose character byte is zero, such as 4800h.
struct WordCase {
  PcKey key;
  std::uint8_t flags;
  std::optional<std::uint16_t> expected;
};

// The high byte isn't always the key's own scan code: Ctrl-Tab is key 0Fh but gives 9400h, and the
// grey / gives E02Fh. That is why these words are written out and not calculated from the key.
const WordCase kWordCases[] = {
    // The table of the keyboard BIOS facts (words as stored).
    {plain(0x1C), 0, 0x1C0D},        // Enter
    {plain(0x1C), kCtrl, 0x1C0A},    // Ctrl-Enter
    {grey(0x1C), 0, 0xE00D},         // keypad Enter
    {plain(0x48), 0, 0x4800},        // keypad Up, Num Lock off
    {plain(0x50), 0, 0x5000},        // keypad Down
    {plain(0x4B), 0, 0x4B00},        // keypad Left
    {plain(0x4D), 0, 0x4D00},        // keypad Right
    {grey(0x48), 0, 0x48E0},         // grey Up
    {grey(0x50), 0, 0x50E0},         // grey Down
    {grey(0x4B), 0, 0x4BE0},         // grey Left
    {grey(0x4D), 0, 0x4DE0},         // grey Right
    {plain(0x48), kNum, 0x4838},     // keypad 8, Num Lock on
    {plain(0x01), 0, 0x011B},        // Esc
    {plain(0x39), 0, 0x3920},        // Space
    {plain(0x0E), 0, 0x0E08},        // Backspace
    {plain(0x0F), 0, 0x0F09},        // Tab
    {plain(0x0F), kShiftL, 0x0F00},  // Shift-Tab
    {plain(0x47), 0, 0x4700},        // keypad Home
    {plain(0x4F), 0, 0x4F00},        // keypad End
    {plain(0x49), 0, 0x4900},        // keypad PgUp
    {plain(0x51), 0, 0x5100},        // keypad PgDn
    {plain(0x52), 0, 0x5200},        // keypad Ins
    {plain(0x53), 0, 0x5300},        // keypad Del

    // Digit row and punctuation, plain and shifted; Caps Lock leaves them alone.
    {plain(0x02), 0, 0x0231},
    {plain(0x02), kShiftR, 0x0221},
    {plain(0x02), kCaps, 0x0231},
    {plain(0x03), kShiftL, 0x0340},
    {plain(0x07), kShiftL, 0x075E},
    {plain(0x0A), kShiftL, 0x0A28},
    {plain(0x0B), 0, 0x0B30},
    {plain(0x0B), kShiftL, 0x0B29},
    {plain(0x0C), 0, 0x0C2D},
    {plain(0x0C), kShiftL, 0x0C5F},
    {plain(0x0D), 0, 0x0D3D},
    {plain(0x0D), kShiftL, 0x0D2B},
    {plain(0x1A), 0, 0x1A5B},
    {plain(0x1A), kShiftL, 0x1A7B},
    {plain(0x1A), kCaps, 0x1A5B},
    {plain(0x1B), kShiftL, 0x1B7D},
    {plain(0x27), 0, 0x273B},
    {plain(0x27), kShiftL, 0x273A},
    {plain(0x28), 0, 0x2827},
    {plain(0x28), kShiftL, 0x2822},
    {plain(0x29), 0, 0x2960},
    {plain(0x29), kShiftL, 0x297E},
    {plain(0x2B), 0, 0x2B5C},
    {plain(0x2B), kShiftL, 0x2B7C},
    {plain(0x33), kShiftL, 0x333C},
    {plain(0x34), kShiftL, 0x343E},
    {plain(0x35), 0, 0x352F},
    {plain(0x35), kShiftL, 0x353F},
    {plain(0x35), kCaps | kShiftL, 0x353F},

    // Ctrl combinations, and keys that have none.
    {plain(0x1A), kCtrl, 0x1A1B},
    {plain(0x2B), kCtrl, 0x2B1C},
    {plain(0x1B), kCtrl, 0x1B1D},
    {plain(0x07), kCtrl, 0x071E},
    {plain(0x0C), kCtrl, 0x0C1F},
    {plain(0x0E), kCtrl, 0x0E7F},
    {plain(0x03), kCtrl, 0x0300},
    {plain(0x03), kCtrl | kShiftL, 0x0300},
    {plain(0x0F), kCtrl, 0x9400},
    {plain(0x01), kCtrl, 0x011B},
    {plain(0x39), kCtrl, 0x3920},
    {plain(0x02), kCtrl, std::nullopt},
    {plain(0x0D), kCtrl, std::nullopt},
    {plain(0x27), kCtrl, std::nullopt},
    {plain(0x35), kCtrl, std::nullopt},

    // Alt combinations.
    {plain(0x02), kAlt, 0x7800},
    {plain(0x0B), kAlt, 0x8100},
    {plain(0x0C), kAlt, 0x8200},
    {plain(0x0D), kAlt, 0x8300},
    {plain(0x0D), kAlt | kCtrl, 0x8300},
    {plain(0x0F), kAlt, 0xA500},
    {plain(0x39), kAlt, 0x3920},
    {plain(0x01), kAlt, 0x01F0},
    {plain(0x0E), kAlt, 0x0EF0},
    {plain(0x1C), kAlt, 0x1CF0},
    {plain(0x1A), kAlt, 0x1AF0},
    {plain(0x35), kAlt, 0x35F0},

    // F11 and F12.
    {plain(0x57), 0, 0x8500},
    {plain(0x57), kShiftL, 0x8700},
    {plain(0x57), kCtrl, 0x8900},
    {plain(0x57), kAlt, 0x8B00},
    {plain(0x58), 0, 0x8600},
    {plain(0x58), kShiftR, 0x8800},
    {plain(0x58), kCtrl, 0x8A00},
    {plain(0x58), kAlt, 0x8C00},

    // Keypad: Num Lock inverts Shift for 47h..53h.
    {plain(0x47), kNum, 0x4737},
    {plain(0x47), kShiftL, 0x4737},
    {plain(0x47), kNum | kShiftL, 0x4700},
    {plain(0x49), kNum, 0x4939},
    {plain(0x4B), kNum, 0x4B34},
    {plain(0x4C), kNum, 0x4C35},
    {plain(0x4C), 0, 0x4CF0},
    {plain(0x4D), kNum, 0x4D36},
    {plain(0x4F), kNum, 0x4F31},
    {plain(0x50), kNum, 0x5032},
    {plain(0x50), kNum | kShiftR, 0x5000},
    {plain(0x51), kNum, 0x5133},
    {plain(0x52), kNum, 0x5230},
    {plain(0x53), kNum, 0x532E},
    {plain(0x53), kShiftL, 0x532E},
    {plain(0x47), kCtrl, 0x7700},
    {plain(0x47), kCtrl | kNum, 0x7700},
    {plain(0x48), kCtrl, 0x8D00},
    {plain(0x49), kCtrl, 0x8400},
    {plain(0x4B), kCtrl, 0x7300},
    {plain(0x4C), kCtrl, 0x8F00},
    {plain(0x4D), kCtrl, 0x7400},
    {plain(0x4F), kCtrl, 0x7500},
    {plain(0x50), kCtrl, 0x9100},
    {plain(0x51), kCtrl, 0x7600},
    {plain(0x52), kCtrl, 0x9200},
    {plain(0x53), kCtrl, 0x9300},
    {plain(0x48), kAlt, std::nullopt},  // Alt + keypad digit: typed code
    {plain(0x52), kAlt | kNum, std::nullopt},
    {plain(0x37), 0, 0x372A},
    {plain(0x37), kShiftL, 0x372A},
    {plain(0x37), kCtrl, 0x9600},
    {plain(0x37), kAlt, 0x37F0},
    {plain(0x4A), 0, 0x4A2D},
    {plain(0x4A), kNum | kShiftL, 0x4A2D},
    {plain(0x4A), kCtrl, 0x8E00},
    {plain(0x4A), kAlt, 0x4AF0},
    {plain(0x4E), 0, 0x4E2B},
    {plain(0x4E), kCtrl, 0x9000},
    {plain(0x4E), kAlt, 0x4EF0},
    {grey(0x35), 0, 0xE02F},
    {grey(0x35), kShiftL, 0xE02F},
    {grey(0x35), kCtrl, 0x9500},
    {grey(0x35), kAlt, 0xA400},
    {grey(0x1C), kShiftL, 0xE00D},
    {grey(0x1C), kCtrl, 0xE00A},
    {grey(0x1C), kAlt, 0xA600},

    // Grey keys: character E0h, Shift and Num Lock change nothing.
    {grey(0x47), 0, 0x47E0},
    {grey(0x47), kNum, 0x47E0},
    {grey(0x48), kShiftL, 0x48E0},
    {grey(0x48), kNum, 0x48E0},
    {grey(0x49), 0, 0x49E0},
    {grey(0x4F), kNum | kShiftL, 0x4FE0},
    {grey(0x51), 0, 0x51E0},
    {grey(0x52), 0, 0x52E0},
    {grey(0x52), kNum, 0x52E0},
    {grey(0x53), 0, 0x53E0},
    {grey(0x53), kNum, 0x53E0},
    {grey(0x47), kCtrl, 0x77E0},
    {grey(0x48), kCtrl, 0x8DE0},
    {grey(0x49), kCtrl, 0x84E0},
    {grey(0x4B), kCtrl, 0x73E0},
    {grey(0x4D), kCtrl, 0x74E0},
    {grey(0x4F), kCtrl, 0x75E0},
    {grey(0x50), kCtrl, 0x91E0},
    {grey(0x51), kCtrl, 0x76E0},
    {grey(0x52), kCtrl, 0x92E0},
    {grey(0x53), kCtrl, 0x93E0},
    {grey(0x47), kAlt, 0x9700},
    {grey(0x48), kAlt, 0x9800},
    {grey(0x49), kAlt, 0x9900},
    {grey(0x4B), kAlt, 0x9B00},
    {grey(0x4D), kAlt, 0x9D00},
    {grey(0x4F), kAlt, 0x9F00},
    {grey(0x50), kAlt, 0xA000},
    {grey(0x51), kAlt, 0xA100},
    {grey(0x52), kAlt, 0xA200},
    {grey(0x53), kAlt, 0xA300},

    // Keys that store nothing.
    {kKeyLeftShift, 0, std::nullopt},
    {kKeyRightShift, kShiftR, std::nullopt},
    {kKeyCtrl, kCtrl, std::nullopt},
    {kKeyRightCtrl, kCtrl, std::nullopt},
    {kKeyAlt, kAlt, std::nullopt},
    {kKeyRightAlt, kAlt, std::nullopt},
    {kKeyCapsLock, 0, std::nullopt},
    {kKeyNumLock, 0, std::nullopt},
    {kKeyScrollLock, 0, std::nullopt},
    {kKeyPause, 0, std::nullopt},
    {kKeyBreak, kCtrl, std::nullopt},
    {kKeyPrintScreen, 0, std::nullopt},
    {kKeyPrintScreen, kShiftL, std::nullopt},
    {kKeyPrintScreen, kCtrl, 0x7200},
    {kKeySysReq, kAlt, std::nullopt},
    {plain(0x00), 0, std::nullopt},
    {plain(0x59), 0, std::nullopt},
    {grey(0x5B), 0, std::nullopt},  // a Windows key
    {grey(0x02), 0, std::nullopt},

    // The named keys.
    {kKeyInsert, 0, 0x52E0},
    {kKeyPadInsert, kNum, 0x5230},
    {kKeyDelete, 0, 0x53E0},
    {kKeyPadDelete, 0, 0x5300},
};

TEST(KeyTranslation, WordTable) {
  for (const WordCase& c : kWordCases) {
    // The optionals are compared whole, so a word where none is expected fails just as a wrong
    // word does.
    EXPECT_EQ(biosKeyWord(c.key, c.flags), c.expected) << describe(c.key, c.flags);
  }
}

// Every key with and without the E0 prefix, under every flag byte.
template <typename Check>
void forEveryKeyAndFlagByte(Check check) {
  // The check is called 2 x 128 x 256 = 65,536 times. The counters are ints because an 8-bit one
  // could never reach 100h, and the flags loop would not end.
  for (int extended = 0; extended < 2; ++extended) {
    // Scan codes stop at 7Fh, since the PC keyboard uses the top bit to mark a key's release.
    for (int scanCode = 0; scanCode < 0x80; ++scanCode) {
      for (int flags = 0; flags < 0x100; ++flags) {
        check(PcKey{static_cast<std::uint8_t>(scanCode), extended == 1}, static_cast<std::uint8_t>(flags));
      }
    }
  }
}

TEST(KeyTranslation, ScrollLockAndInsertNeverMatterAndBothShiftsAreAlike) {
  // A failed ASSERT leaves just this call of the lambda, not the sweep, so one broken rule can
  // print a message for many combinations.
  forEveryKeyAndFlagByte([](PcKey key, std::uint8_t flags) {
    std::optional<std::uint16_t> word = biosKeyWord(key, flags);
    // The flag is flipped, not set, so the comparison holds whichever state the flag byte starts
    // in.
    ASSERT_EQ(biosKeyWord(key, flags ^ kFlagScrollLock), word) << describe(key, flags);
    ASSERT_EQ(biosKeyWord(key, flags ^ kFlagInsert), word) << describe(key, flags);
    // Starting from left Shift alone, the first line swaps it for right Shift and the second adds
    // right Shift to it. The other starting states need no check of their own, as these
    // comparisons already link all three.
    if ((flags & (kShiftL | kShiftR)) == kShiftL) {
      ASSERT_EQ(biosKeyWord(key, flags ^ (kShiftL | kShiftR)), word) << describe(key, flags);
      ASSERT_EQ(biosKeyWord(key, flags | kShiftR), word) << describe(key, flags);
    }
  });
}

TEST(KeyTranslation, CapsLockOnlyChangesLettersAndNumLockOnlyTheKeypad) {
  // Gathered once before the sweep, because isLetter is asked for each of its combinations.
  std::vector<std::uint8_t> letterScanCodes;
  for (const Letter& letter : allLetters()) letterScanCodes.push_back(letter.scanCode);
  auto isLetter = [&](PcKey key) {
    // An E0 key can share a letter's scan code without being that letter, so the prefix has to
    // rule it out first.
    if (key.extended) return false;
    for (std::uint8_t scanCode : letterScanCodes) {
      if (key.scanCode == scanCode) return true;
    }
    return false;
  };
  // The range 47h to 53h also takes in the keypad's minus (4Ah) and plus (4Eh), which type the
  // same character with or without Num Lock and are therefore left out. The 5 key (4Ch) stays in:
  // it gives 4C35h with Num Lock and 4CF0h without.
  auto isKeypadDigitKey = [](PcKey key) {
    return !key.extended && key.scanCode >= 0x47 && key.scanCode <= 0x53 && key.scanCode != 0x4A &&
           key.scanCode != 0x4E;
  };
  forEveryKeyAndFlagByte([&](PcKey key, std::uint8_t flags) {
    // With Ctrl or Alt held the locks no longer count: Ctrl with keypad 7 gives 7700h in either
    // state of Num Lock.
    bool modifierChooses = (flags & (kCtrl | kAlt)) != 0;
    bool capsMatters = isLetter(key) && !modifierChooses;
    bool numMatters = isKeypadDigitKey(key) && !modifierChooses;
    std::optional<std::uint16_t> word = biosKeyWord(key, flags);
    // This works in both directions. It fails if a lock changes a word it shouldn't, and also if
    // it leaves alone a word it should change. Shift doesn't weaken the rule, as flipping the lock
    // still swaps the two outcomes.
    ASSERT_EQ(biosKeyWord(key, flags ^ kCaps) != word, capsMatters) << describe(key, flags);
    ASSERT_EQ(biosKeyWord(key, flags ^ kNum) != word, numMatters) << describe(key, flags);
  });
}

TEST(KeyTranslation, AltWinsOverCtrlAndCtrlOverShift) {
  forEveryKeyAndFlagByte([](PcKey key, std::uint8_t flags) {
    std::optional<std::uint16_t> word = biosKeyWord(key, flags);
    // Alt has to be tested first. With Alt and Ctrl both set the word must be Alt's, so "=" gives
    // 8300h, though Ctrl alone stores nothing for that key. The result is compared with the
    // modifier on its own, which shows that the other flags have no effect.
    if (flags & kAlt) {
      ASSERT_EQ(word, biosKeyWord(key, kAlt)) << describe(key, flags);
    } else if (flags & kCtrl) {
      ASSERT_EQ(word, biosKeyWord(key, kCtrl)) << describe(key, flags);
    }
  });
}

// A stored word and whether isEnhancedOnly must say yes to it.
struct EnhancedCase {
  std::uint16_t word;
  bool enhancedOnly;
};

TEST(KeyTranslation, EnhancedOnlyWords) {
  // The low byte alone doesn't decide. 1AF0h is enhanced-only, but 00F0h, with the same low byte
  // and no scan code, is an ordinary character. Among the words with a zero character the high
  // byte matters: 8400h is still an old code, 8500h is not.
  const EnhancedCase cases[] = {
      {0x8500, true},                    // F11
      {0x8600, true},                    // F12
      {0x8C00, true},                    // Alt-F12
      {0x8D00, true},                    // Ctrl + keypad Up
      {0x8DE0, true},                    // Ctrl + grey Up
      {0x9100, true},                    // Ctrl + keypad Down
      {0xA600, true},                    // Alt + keypad Enter
      {0x1AF0, true},                    // Alt-[
      {0x4CF0, true},                    // keypad 5 without Num Lock
      {0x8400, false},                   // Ctrl-PgUp, an old code
      {0x8300, false},                   // Alt-=
      {0x4800, false}, {0x48E0, false},  // grey Up: the read turns it into 4800h
      {0xE00D, false},                   // keypad Enter: the read turns it into 1C0Dh
      {0xE02F, false},                   // keypad /: the read turns it into 352Fh
      {0x00F0, false},                   // character 240 typed on the keypad
      {0x1E61, false}, {0x0000, false},  // Ctrl-Break
  };
  for (const EnhancedCase& c : cases) {
    // std::hex applies to the failure message, so the word is printed in the same form as in the
    // table.
    EXPECT_EQ(isEnhancedOnly(c.word), c.enhancedOnly) << std::hex << c.word;
  }
}

}  // namespace
}  // namespace quill
