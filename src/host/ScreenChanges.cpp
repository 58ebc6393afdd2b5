/*
 * Works out how little of the picture has to be shown again, by comparing the state now with the
 * state last shown. rowsThatMayDiffer finds a band of rows from the machine state, and
 * differingPixels trims such a band to the pixels that changed. showsSame tells whether two frames
 * look alike, and rememberShown stores exactly what it compares, so a field added to one belongs
 * in the other. Row spans are half-open, and one whose bottom does not exceed its top is empty.
 */
#include "host/ScreenChanges.h"

#include <algorithm>
#include <cstring>

#include "host/RomFont.h"

namespace quill {
namespace {

// The pointer is 16x16 picture pixels in mode 13h; in text mode it is a cell.
constexpr int kPointerHeight = 16;
constexpr int kPointerUnitsPerTextRow = 8;

// The result covers the gap between the spans as well: 0..16 and 384..400 give 0..400. Empty spans
// are passed over first, since the zero top of a default span would otherwise stretch the result
// up to the first row.
RowSpan unite(RowSpan a, RowSpan b) {
  if (a.bottom <= a.top) return b;
  if (b.bottom <= b.top) return a;
  return {std::min(a.top, b.top), std::max(a.bottom, b.bottom)};
}

RowSpan pointerRows(const VgaState& vga) {
  if (!vga.pointerVisible) return {};
  if (vga.mode == kModeGraphics) return {vga.pointerY, vga.pointerY + kPointerHeight};
  // The pointer's y counts 8 units a text row whatever the cell height: y = 100 is row 12, picture
  // rows 192 up to 208.
  const int row = vga.pointerY / kPointerUnitsPerTextRow;
  return {row * kTextCellHeight, (row + 1) * kTextCellHeight};
}

RowSpan cursorRows(const VgaState& vga) {
  return {vga.cursorRow * kTextCellHeight, (vga.cursorRow + 1) * kTextCellHeight};
}

bool sameCursor(const VgaState& a, const VgaState& b) {
  return a.cursorColumn == b.cursorColumn && a.cursorRow == b.cursorRow &&
         a.cursorStartLine == b.cursorStartLine && a.cursorEndLine == b.cursorEndLine;
}

// The picture rows whose video memory differs.
RowSpan memoryRows(const VgaState& now, const VgaState& shown) {
  const bool graphics = now.mode == kModeGraphics;
  const int rows = graphics ? kGraphicsHeight : kTextRows;
  const std::size_t rowBytes = graphics ? kGraphicsWidth : kTextColumns * 2;
  // Text is compared by whole character rows, so one changed cell in row 3 marks picture rows 48
  // up to 64.
  const int rowHeight = graphics ? 1 : kTextCellHeight;
  const std::uint8_t* a = graphics ? now.graphicsMemory.data() : now.textMemory.data();
  const std::uint8_t* b = graphics ? shown.graphicsMemory.data() : shown.textMemory.data();
  auto differs = [&](int row) { return std::memcmp(a + row * rowBytes, b + row * rowBytes, rowBytes) != 0; };
  int top = 0;
  while (top < rows && !differs(top)) ++top;
  if (top == rows) return {};
  // The upward scan needs no bound of its own, because the row at top is known to differ and stops
  // it.
  int bottom = rows;
  while (!differs(bottom - 1)) --bottom;
  return {top * rowHeight, bottom * rowHeight};
}

// A blinking cell (attribute bit 7) looks different in the two phases only
// where its glyph has ink and the ink's colour is not the paper's: a blinking
// space, or ink on paper of the same colour, shows the same either way.
bool blinkShows(std::uint8_t character, std::uint8_t attribute) {
  // With bit 7 meaning blink, the paper has three bits and the ink four. Attribute 0x91 is ink 1
  // on paper 1 and never shows its blink; 0x99 is ink 9 on paper 1 and can.
  if ((attribute & 0x80) == 0 || (attribute & 0x0F) == ((attribute >> 4) & 0x07)) return false;
  const std::uint8_t* glyph = &romFont8x16[static_cast<std::size_t>(character) * kTextCellHeight];
  return std::any_of(glyph, glyph + kTextCellHeight, [](std::uint8_t bits) { return bits != 0; });
}

// The picture rows of text cells whose blink shows.
RowSpan blinkingRows(const VgaState& vga) {
  // If no cell blinks visibly, these starting values remain and form an empty span, which unite
  // ignores.
  int top = kTextRows;
  int bottom = 0;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row * kTextColumns + column) * 2;
      if (!blinkShows(vga.textMemory[cell], vga.textMemory[cell + 1])) continue;
      top = std::min(top, row);
      bottom = row + 1;
      break;
    }
  }
  return {top * kTextCellHeight, bottom * kTextCellHeight};
}

int pictureHeight(const VgaState& vga) {
  return vga.mode == kModeGraphics ? kGraphicsHeight : kTextRows * kTextCellHeight;
}

bool samePhase(BlinkPhase a, BlinkPhase b) { return a.blinkOn == b.blinkOn && a.cursorOn == b.cursorOn; }

// The part of the screen the current mode shows.
bool sameShownMemory(const VgaState& a, const VgaState& b) {
  if (a.mode == kModeGraphics) {
    const std::size_t bytes = static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight;
    return std::memcmp(a.graphicsMemory.data(), b.graphicsMemory.data(), bytes) == 0;
  }
  const std::size_t bytes = static_cast<std::size_t>(kTextColumns) * kTextRows * 2;
  return std::memcmp(a.textMemory.data(), b.textMemory.data(), bytes) == 0;
}

}  // namespace

RowSpan rowsThatMayDiffer(const VgaState& now, BlinkPhase phase, const VgaState& shown, BlinkPhase shownPhase) {
  const int height = pictureHeight(now);
  // A new DAC can recolour pixels whose memory is unchanged, and memory of two different modes
  // cannot be compared row by row.
  if (now.mode != shown.mode || now.dac != shown.dac) return {0, height};
  const bool text = now.mode != kModeGraphics;
  const bool newPhase = text && !samePhase(phase, shownPhase);
  RowSpan rows = memoryRows(now, shown);
  // A new blink phase shows on the blinking characters (where the memory is
  // the same, so are they; only when their own phase turned, not the
  // cursor's alone) and the cursor. The text pointer's cell never blinks:
  // its mask clears the blink bit.
  if (newPhase && phase.blinkOn != shownPhase.blinkOn) rows = unite(rows, blinkingRows(now));
  // The old place must be redrawn to remove the pointer and the new one to show it; a hidden
  // pointer adds an empty span.
  if (now.pointerVisible != shown.pointerVisible || now.pointerX != shown.pointerX ||
      now.pointerY != shown.pointerY) {
    rows = unite(rows, unite(pointerRows(now), pointerRows(shown)));
  }
  if (newPhase || (text && !sameCursor(now, shown))) rows = unite(rows, unite(cursorRows(now), cursorRows(shown)));
  // A pointer near the lower edge reaches past the picture: in mode 13h, y = 190 gives 190 up to
  // 206, cut to 200 here.
  return {std::clamp(rows.top, 0, height), std::clamp(rows.bottom, 0, height)};
}

PixelRect differingPixels(const RgbImage& now, const RgbImage& shown, RowSpan rows) {
  if (now.width != shown.width || now.height != shown.height) return {0, 0, now.width, now.height};
  const int top = std::max(rows.top, 0);
  const int bottom = std::min(rows.bottom, now.height);
  int left = now.width;
  int right = 0;
  int firstRow = -1;
  int lastRow = -1;
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* a = now.pixels.data() + static_cast<std::size_t>(y) * now.width;
    const std::uint32_t* b = shown.pixels.data() + static_cast<std::size_t>(y) * now.width;
    if (std::memcmp(a, b, static_cast<std::size_t>(now.width) * sizeof(std::uint32_t)) == 0) continue;
    // memcmp has found a difference in this row, so both scans stop inside it. If pixels 3 and 7
    // changed, x0 is 3 and x1 is 8, one past the last.
    int x0 = 0;
    while (a[x0] == b[x0]) ++x0;
    int x1 = now.width;
    while (a[x1 - 1] == b[x1 - 1]) --x1;
    left = std::min(left, x0);
    right = std::max(right, x1);
    if (firstRow < 0) firstRow = y;
    lastRow = y;
  }
  // Without a differing row, left is still the full width and right is 0, which would give a
  // negative width.
  if (firstRow < 0) return {};
  return {left, firstRow, right - left, lastRow - firstRow + 1};
}

void copyRows(const RgbImage& from, RowSpan rows, RgbImage& to) {
  if (from.width != to.width || from.height != to.height) {
    to = from;
    return;
  }
  const int top = std::max(rows.top, 0);
  const int bottom = std::min(rows.bottom, from.height);
  // An empty span must stop here, as std::copy needs a range whose end is not before its
  // beginning.
  if (bottom <= top) return;
  const std::size_t begin = static_cast<std::size_t>(top) * from.width;
  const std::size_t end = static_cast<std::size_t>(bottom) * from.width;
  std::copy(from.pixels.begin() + static_cast<std::ptrdiff_t>(begin),
            from.pixels.begin() + static_cast<std::ptrdiff_t>(end), to.pixels.begin() + static_cast<std::ptrdiff_t>(begin));
}

bool showsSame(const VgaState& now, BlinkPhase phase, const VgaState& shown, BlinkPhase shownPhase) {
  if (now.mode != shown.mode || now.dac != shown.dac || !sameShownMemory(now, shown)) return false;
  // The position counts only while the pointer is visible, so moving a hidden one does not make
  // the frames differ.
  if (now.pointerVisible != shown.pointerVisible ||
      (now.pointerVisible && (now.pointerX != shown.pointerX || now.pointerY != shown.pointerY))) {
    return false;
  }
  if (now.mode == kModeGraphics) return true;
  return samePhase(phase, shownPhase) && sameCursor(now, shown);
}

// The other mode's memory in `shown` is left stale. That is allowed because showsSame and
// rowsThatMayDiffer both test the mode before they look at memory.
void rememberShown(const VgaState& now, VgaState& shown) {
  if (now.mode == kModeGraphics) {
    std::copy_n(now.graphicsMemory.begin(), kGraphicsWidth * kGraphicsHeight, shown.graphicsMemory.begin());
  } else {
    std::copy_n(now.textMemory.begin(), kTextColumns * kTextRows * 2, shown.textMemory.begin());
  }
  shown.mode = now.mode;
  shown.dac = now.dac;
  shown.cursorColumn = now.cursorColumn;
  shown.cursorRow = now.cursorRow;
  shown.cursorStartLine = now.cursorStartLine;
  shown.cursorEndLine = now.cursorEndLine;
  shown.pointerVisible = now.pointerVisible;
  shown.pointerX = now.pointerX;
  shown.pointerY = now.pointerY;
}

// The first microsecond after timeUs at which the blink phase differs.
std::uint64_t nextBlinkChangeUs(std::uint64_t timeUs) {
  const BlinkPhase phase = blinkPhaseAt(timeUs);
  // Steps forward one frame interval at a time until the phase differs, then narrows the last step
  // by halving. This relies on a phase lasting at least one interval, so that a step cannot jump
  // over it.
  std::uint64_t sameUs = timeUs;
  std::uint64_t changedUs = timeUs + kVgaFrameIntervalUs;
  while (samePhase(blinkPhaseAt(changedUs), phase)) {
    sameUs = changedUs;
    changedUs += kVgaFrameIntervalUs;
  }
  // sameUs keeps the old phase and changedUs a different one, so once they are 1 apart changedUs
  // is the answer. For a change at 5 between 0 and 8, the middles 4, 6 and 5 leave changedUs at 5.
  while (changedUs - sameUs > 1) {
    const std::uint64_t middleUs = sameUs + (changedUs - sameUs) / 2;
    if (samePhase(blinkPhaseAt(middleUs), phase)) {
      sameUs = middleUs;
    } else {
      changedUs = middleUs;
    }
  }
  return changedUs;
}

}  // namespace quill
