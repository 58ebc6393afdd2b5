// A frame drawn and sent only where it can have changed: the rows the VGA
// state names, drawn over a stale buffer, compared with and copied to the
// picture shown, must give the picture a whole render gives, and the
// rectangle must hold every pixel that changed.
#include "host/ScreenChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace quill {
namespace {

void fillPattern(VgaState& vga) {
  std::uint32_t seed = 99;
  for (std::uint8_t& byte : vga.graphicsMemory) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  for (std::size_t i = 0; i < vga.dac.size(); ++i) vga.dac[i] = static_cast<std::uint8_t>(i * 7 % 64);
  for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) {
    vga.textMemory[cell * 2] = static_cast<std::uint8_t>('A' + cell % 26);
    vga.textMemory[cell * 2 + 1] = static_cast<std::uint8_t>(cell % 3 == 0 ? 0x9E : 0x17);  // some blink
  }
}

// The smallest rectangle of the pixels that differ, found one by one.
PixelRect differencesOneByOne(const RgbImage& a, const RgbImage& b) {
  PixelRect found;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
      if (a.pixels[i] != b.pixels[i]) found = unite(found, {x, y, 1, 1});
    }
  }
  return found;
}

struct Change {
  std::string what;
  std::uint8_t mode;
  std::function<void(VgaState&, BlinkPhase&)> apply;
  std::function<void(VgaState&)> setUp = [](VgaState&) {};  // both states, before the change
};

// One blinking character, on row 12, away from the cursor and the pointer.
void oneBlinkingCharacter(VgaState& vga) {
  for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) vga.textMemory[cell * 2 + 1] &= 0x7F;
  vga.textMemory[(12 * 80 + 40) * 2 + 1] |= 0x80;
}

// Every cell blinks, but only row 12's 'A' can show it (the pointer's cell never does): the rest are spaces,
// or ink the colour of its paper.
void blinkThatCannotShow(VgaState& vga) {
  for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) {
    const bool sameColours = cell % 2 == 0;
    vga.textMemory[cell * 2] = sameColours ? 'W' : ' ';
    vga.textMemory[cell * 2 + 1] = sameColours ? 0x91 : 0x9E;
  }
  vga.textMemory[(12 * 80 + 41) * 2] = 'A';
}

TEST(ScreenChanges, RowsDrawnAgainGiveTheWholeRendersPicture) {
  const Change changes[] = {
      {"a byte of mode 13h", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.graphicsMemory[120 * 320 + 7] ^= 0xFF; }},
      {"the arrow moved", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.pointerX = 400, v.pointerY = 150; }},
      {"the arrow hidden", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.pointerVisible = false; }},
      {"the arrow off the bottom", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.pointerY = 195; }},
      {"a DAC register", kModeGraphics, [](VgaState& v, BlinkPhase&) { v.dac[3 * 200] ^= 0x3F; }},
      {"nothing", kModeGraphics, [](VgaState&, BlinkPhase&) {}},
      {"a character on the last row", kModeText, [](VgaState& v, BlinkPhase&) { v.textMemory[(24 * 80 + 79) * 2] = '#'; }},
      {"the cursor moved", kModeText, [](VgaState& v, BlinkPhase&) { v.cursorColumn = 70, v.cursorRow = 20; }},
      {"the cursor's lines", kModeText, [](VgaState& v, BlinkPhase&) { v.cursorStartLine = 2; }},
      {"the blink phase", kModeText, [](VgaState&, BlinkPhase& p) { p = {false, false}; }},
      {"the blink phase, one character blinking", kModeText, [](VgaState&, BlinkPhase& p) { p = {false, false}; },
       oneBlinkingCharacter},
      {"the blink phase, nothing blinking", kModeText, [](VgaState&, BlinkPhase& p) { p = {false, false}; },
       [](VgaState& v) {
         for (std::size_t cell = 0; cell < kTextColumns * kTextRows; ++cell) v.textMemory[cell * 2 + 1] = 0x07;
       }},
      {"the cursor's phase alone", kModeText, [](VgaState&, BlinkPhase& p) { p = {true, false}; }},
      {"the blink phase, blinking spaces and ink like the paper", kModeText,
       [](VgaState&, BlinkPhase& p) { p = {false, false}; }, blinkThatCannotShow},
      {"the blink phase, the pointer on a blinking character", kModeText,
       [](VgaState&, BlinkPhase& p) { p = {false, true}; }, [](VgaState& v) { v.pointerX = 24 * 8, v.pointerY = 6 * 8; }},
      {"the text pointer moved", kModeText, [](VgaState& v, BlinkPhase&) { v.pointerY = 190; }},
      {"text to mode 13h", kModeText, [](VgaState& v, BlinkPhase&) { v.mode = kModeGraphics; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    auto before = std::make_unique<VgaState>();
    fillPattern(*before);
    before->mode = change.mode;
    before->cursorColumn = 10;
    before->cursorRow = 5;
    before->pointerVisible = true;
    before->pointerX = 200;
    before->pointerY = 50;
    change.setUp(*before);
    const BlinkPhase shownPhase{true, true};
    auto after = std::make_unique<VgaState>(*before);
    BlinkPhase phase = shownPhase;
    change.apply(*after, phase);

    RgbImage shown;
    renderScreen(*before, shownPhase, true, shown);
    RgbImage whole;
    renderScreen(*after, phase, true, whole);
    // The buffer rows are drawn in holds an older frame.
    RgbImage stale;
    renderScreen(*before, {false, false}, false, stale);
    std::fill(stale.pixels.begin(), stale.pixels.begin() + 2000, 0x123456u);

    const RowSpan rows = rowsThatMayDiffer(*after, phase, *before, shownPhase);
    renderScreenRows(*after, phase, true, rows, stale);
    const PixelRect changed = differingPixels(stale, shown, rows);
    const PixelRect expected = shown.width == whole.width ? differencesOneByOne(whole, shown)
                                                          : PixelRect{0, 0, whole.width, whole.height};
    EXPECT_EQ(changed, expected);
    copyRows(stale, rows, shown);
    EXPECT_TRUE(shown.width == whole.width && shown.pixels == whole.pixels);
  }
}

TEST(ScreenChanges, ABlinkThatCannotShowAndTheCursorsOwnPhaseLeaveTheOtherRowsAlone) {
  auto shown = std::make_unique<VgaState>();
  shown->mode = kModeText;
  blinkThatCannotShow(*shown);
  shown->cursorRow = 3;
  shown->pointerVisible = true;  // on a blinking cell of row 20
  shown->pointerX = 41 * 8;
  shown->pointerY = 20 * 8;
  const BlinkPhase before{true, true};
  // The cursor's row and the 'A''s, not the rows of spaces above and below.
  EXPECT_EQ(rowsThatMayDiffer(*shown, {false, true}, *shown, before), (RowSpan{3 * 16, 13 * 16}));
  EXPECT_EQ(rowsThatMayDiffer(*shown, {true, false}, *shown, before), (RowSpan{3 * 16, 4 * 16}));
}

}  // namespace
}  // namespace quill
