/*
 * Checks the key names a script may use, comparing what parseKeyName makes of each with the key
 * and modifiers expected. A table covers accepted names and rejects. Two further tests pass the
 * parsed key on to biosKeyWord, so that a name is tied to the word a program reads and not just to
 * a scan code. The cases are independent and share constant data, so their order doesn't matter.
 */
#include "host/virtual/KeyNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/KeyTranslation.h"

namespace quill {
namespace {

// An empty expected value means the name must be refused.
struct NameCase {
  std::string_view name;
  std::optional<ScriptKey> expected;
};

constexpr PcKey kA{0x1E};

// ScriptKey's values run key, shift, ctrl, alt. A modifier standing last is itself the key:
// "ctrl+shift" is the left Shift key with ctrl set, while "shift+" ends without a key and is
// refused. A prefix given twice is refused too.
const NameCase kNameCases[] = {
    {"a", ScriptKey{kA}},
    {"A", ScriptKey{kA}},
    {"z", ScriptKey{{0x2C}}},
    {"0", ScriptKey{{0x0B}}},
    {"`", ScriptKey{{0x29}}},
    {"-", ScriptKey{{0x0C}}},
    {"=", ScriptKey{{0x0D}}},
    {"\\", ScriptKey{{0x2B}}},
    {"/", ScriptKey{{0x35}}},
    {"Enter", ScriptKey{{0x1C}}},
    {"enter", ScriptKey{{0x1C}}},
    {"ENTER", ScriptKey{{0x1C}}},
    {"Esc", ScriptKey{{0x01}}},
    {"Space", ScriptKey{{0x39}}},
    {"Backspace", ScriptKey{{0x0E}}},
    {"Tab", ScriptKey{{0x0F}}},
    {"Up", ScriptKey{{0x48, true}}},
    {"Down", ScriptKey{{0x50, true}}},
    {"Left", ScriptKey{{0x4B, true}}},
    {"Right", ScriptKey{{0x4D, true}}},
    {"Home", ScriptKey{{0x47, true}}},
    {"End", ScriptKey{{0x4F, true}}},
    {"PgUp", ScriptKey{{0x49, true}}},
    {"pgdn", ScriptKey{{0x51, true}}},
    {"Ins", ScriptKey{kKeyInsert}},
    {"Del", ScriptKey{kKeyDelete}},
    {"F1", ScriptKey{{0x3B}}},
    {"f10", ScriptKey{{0x44}}},
    {"F11", ScriptKey{{0x57}}},
    {"F12", ScriptKey{{0x58}}},
    {"CapsLock", ScriptKey{kKeyCapsLock}},
    {"NumLock", ScriptKey{kKeyNumLock}},
    {"scrolllock", ScriptKey{kKeyScrollLock}},
    {"Shift", ScriptKey{kKeyLeftShift}},
    {"Ctrl", ScriptKey{kKeyCtrl}},
    {"Alt", ScriptKey{kKeyAlt}},
    // Prefixes, in any order and case.
    {"shift+tab", ScriptKey{{0x0F}, true}},
    {"ctrl+c", ScriptKey{{0x2E}, false, true}},
    {"alt+x", ScriptKey{{0x2D}, false, false, true}},
    {"SHIFT+Ctrl+aLt+Del", ScriptKey{kKeyDelete, true, true, true}},
    {"alt+ctrl+shift+F5", ScriptKey{{0x3F}, true, true, true}},
    {"ctrl+shift", ScriptKey{kKeyLeftShift, false, true}},
    {"shift+=", ScriptKey{{0x0D}, true}},
    {"ctrl+-", ScriptKey{{0x0C}, false, true}},
    // Rejects.
    {"", std::nullopt},
    {"shift+", std::nullopt},
    {"ctrl+alt+", std::nullopt},
    {"F13", std::nullopt},
    {"F0", std::nullopt},
    {"F01", std::nullopt},
    {"foo", std::nullopt},
    {"++", std::nullopt},
    {"+", std::nullopt},
    {"shift+shift+a", std::nullopt},
    {"ctrl-a", std::nullopt},
    {"shifta", std::nullopt},
    {" a", std::nullopt},
    {"a ", std::nullopt},
    {"ab", std::nullopt},
    {"Enter+shift", std::nullopt},
    {"PageUp", std::nullopt},
};

TEST(KeyNames, ParseTable) {
  for (const NameCase& c : kNameCases) {
    std::optional<ScriptKey> parsed = parseKeyName(c.name);
    // This has to stop the test on a mismatch: the lines below read both optionals, which is valid
    // only when both hold a value.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << "'" << c.name << "'";
    if (!parsed) continue;
    EXPECT_EQ(parsed->key, c.expected->key) << c.name;
    EXPECT_EQ(parsed->shift, c.expected->shift) << c.name;
    EXPECT_EQ(parsed->ctrl, c.expected->ctrl) << c.name;
    EXPECT_EQ(parsed->alt, c.expected->alt) << c.name;
  }
}

// Each one-character name is the key that types that character unshifted.
TEST(KeyNames, CharacterNamesTypeTheirCharacter) {
  const std::string characters = "abcdefghijklmnopqrstuvwxyz0123456789`-=[]\\;',./";
  for (char c : characters) {
    // The view covers the single character c, which has no terminating zero, so the parser must go
    // by the view's length.
    std::optional<ScriptKey> parsed = parseKeyName(std::string_view(&c, 1));
    ASSERT_TRUE(parsed.has_value()) << c;
    // No flags are set, so the low byte is the unshifted character and the high byte the scan
    // code: "a" is key 1Eh and gives 1E61h.
    std::optional<std::uint16_t> word = biosKeyWord(parsed->key, 0);
    ASSERT_TRUE(word.has_value()) << c;
    EXPECT_EQ(*word & 0xFF, static_cast<unsigned char>(c)) << c;
    EXPECT_EQ(*word >> 8, parsed->key.scanCode) << c;
  }
}

// The named keys give the codes the magazine reads for them.
TEST(KeyNames, NamedKeysGiveTheirBiosWords) {
  struct Case {
    std::string_view name;
    std::uint16_t word;
  };
  const Case cases[] = {
      {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Space", 0x3920}, {"Backspace", 0x0E08}, {"Tab", 0x0F09},
      {"Up", 0x48E0},    {"Down", 0x50E0}, {"Left", 0x4BE0},  {"Right", 0x4DE0},     {"Home", 0x47E0},
      {"End", 0x4FE0},   {"PgUp", 0x49E0}, {"PgDn", 0x51E0},  {"Ins", 0x52E0},       {"Del", 0x53E0},
      {"F1", 0x3B00},    {"F10", 0x4400},  {"F11", 0x8500},   {"F12", 0x8600},
  };
  for (const Case& c : cases) {
    std::optional<ScriptKey> parsed = parseKeyName(c.name);
    ASSERT_TRUE(parsed.has_value()) << c.name;
    // An optional without a value compares unequal to a word, so a key that stores nothing fails
    // here as well. The arrow names mean the E0 keys: "Up" gives 48E0h, not the keypad's 4800h.
    EXPECT_EQ(biosKeyWord(parsed->key, 0), c.word) << c.name;
  }
}

}  // namespace
}  // namespace quill
