#include "host/present/ScreenChanges.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "host/RomFont.h"

namespace quill {
namespace {

// The pointer is 16x16 picture pixels in mode 13h; in text mode it is a cell.
constexpr int kPointerHeight = 16;
constexpr int kPointerUnitsPerTextRow = 8;
// Whether `bytes` bytes at a and b are the same, compared by 8-byte words,
// 64 bytes a step with no branch inside one: the browser edition's C library
// compares a byte at a time, and a frame compares the whole of video memory.
bool sameBytes(const void* a, const void* b, std::size_t bytes) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  constexpr std::size_t kStep = 8 * kWord;
  const auto* x = static_cast<const std::uint8_t*>(a);
  const auto* y = static_cast<const std::uint8_t*>(b);
  std::size_t done = 0;
  for (; done + kStep <= bytes; done += kStep) {
    std::uint64_t differ = 0;
    for (std::size_t word = done; word < done + kStep; word += kWord) {
      std::uint64_t left = 0;
      std::uint64_t right = 0;
      std::memcpy(&left, x + word, kWord);
      std::memcpy(&right, y + word, kWord);
      differ |= left ^ right;
    }
    if (differ != 0) return false;
  }
  return std::memcmp(x + done, y + done, bytes - done) == 0;
}

RowSpan pointerRows(const VgaState& vga) {
  if (!vga.pointerVisible) return {};
  if (vga.mode == kModeGraphics) return {vga.pointerY, vga.pointerY + kPointerHeight};
  const int row = vga.pointerY / kPointerUnitsPerTextRow;
  return {row * kTextCellHeight, (row + 1) * kTextCellHeight};
}

RowSpan cursorRows(const VgaState& vga) {
  return {vga.cursorRow * kTextCellHeight, (vga.cursorRow + 1) * kTextCellHeight};
}

bool sameCursor(const VgaState& a, const VgaState& b) {
  return a.cursorColumn == b.cursorColumn && a.cursorRow == b.cursorRow && a.cursorStartLine == b.cursorStartLine &&
         a.cursorEndLine == b.cursorEndLine;
}

// The picture rows whose video memory differs, a text row or a graphics
// line each.
void addMemoryRows(const VgaState& now, const VgaState& shown, std::vector<RowSpan>& spans) {
  const bool graphics = now.mode == kModeGraphics;
  const int rows = graphics ? kGraphicsHeight : kTextRows;
  const std::size_t rowBytes = graphics ? kGraphicsWidth : kTextColumns * 2;
  const int rowHeight = graphics ? 1 : kTextCellHeight;
  const std::uint8_t* a = graphics ? now.graphicsMemory.data() : now.textMemory.data();
  const std::uint8_t* b = graphics ? shown.graphicsMemory.data() : shown.textMemory.data();
  for (int row = 0; row < rows; ++row) {
    if (!sameBytes(a + row * rowBytes, b + row * rowBytes, rowBytes)) {
      spans.push_back({row * rowHeight, (row + 1) * rowHeight});
    }
  }
}

// A blinking cell (attribute bit 7) looks different in the two phases only
// where its glyph has ink and the ink's colour is not the paper's: a blinking
// space, or ink on paper of the same colour, shows the same either way.
bool blinkShows(std::uint8_t character, std::uint8_t attribute) {
  if ((attribute & 0x80) == 0 || (attribute & 0x0F) == ((attribute >> 4) & 0x07)) return false;
  const std::uint8_t* glyph = &romFont8x16[static_cast<std::size_t>(character) * kTextCellHeight];
  return std::any_of(glyph, glyph + kTextCellHeight, [](std::uint8_t bits) { return bits != 0; });
}

// The picture rows of text cells whose blink shows.
void addBlinkingRows(const VgaState& vga, std::vector<RowSpan>& spans) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::size_t cell = static_cast<std::size_t>(row * kTextColumns + column) * 2;
      if (!blinkShows(vga.textMemory[cell], vga.textMemory[cell + 1])) continue;
      spans.push_back({row * kTextCellHeight, (row + 1) * kTextCellHeight});
      break;
    }
  }
}

// The spans clamped to the picture, in runs top to bottom and apart: those
// that overlap or touch as one, and the two closest as one while there are
// too many.
std::vector<RowSpan> joinedRows(std::vector<RowSpan> spans, int height) {
  for (RowSpan& span : spans) span = {std::clamp(span.top, 0, height), std::clamp(span.bottom, 0, height)};
  std::erase_if(spans, [](RowSpan span) { return span.bottom <= span.top; });
  std::sort(spans.begin(), spans.end(), [](RowSpan a, RowSpan b) { return a.top < b.top; });
  std::vector<RowSpan> runs;
  for (const RowSpan& span : spans) {
    if (!runs.empty() && span.top <= runs.back().bottom) {
      runs.back().bottom = std::max(runs.back().bottom, span.bottom);
    } else {
      runs.push_back(span);
    }
  }
  while (runs.size() > kMostChangedParts) {
    std::size_t closest = 0;
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
      if (runs[i + 1].top - runs[i].bottom < runs[closest + 1].top - runs[closest].bottom) closest = i;
    }
    runs[closest].bottom = runs[closest + 1].bottom;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
  }
  return runs;
}

long long area(PixelRect rect) { return static_cast<long long>(rect.width) * rect.height; }

// The pixels one rectangle holding both shows beyond theirs.
long long joiningCost(PixelRect a, PixelRect b) { return area(unite(a, b)) - area(a) - area(b); }

bool overlap(PixelRect a, PixelRect b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The rectangles with neighbours joined where one costs less to show than
// two, the cheapest joined while more than `most`, and any that overlap then
// joined (a join across two runs of rows can reach into a third rectangle).
std::vector<PixelRect> joinedParts(const std::vector<PixelRect>& parts, std::size_t most, long long rectCost) {
  std::vector<PixelRect> joined;
  for (const PixelRect& part : parts) {
    if (!joined.empty() && joiningCost(joined.back(), part) <= rectCost) {
      joined.back() = unite(joined.back(), part);
    } else {
      joined.push_back(part);
    }
  }
  while (joined.size() > std::max<std::size_t>(most, 1)) {
    std::size_t cheapest = 0;
    for (std::size_t i = 1; i + 1 < joined.size(); ++i) {
      if (joiningCost(joined[i], joined[i + 1]) < joiningCost(joined[cheapest], joined[cheapest + 1])) cheapest = i;
    }
    joined[cheapest] = unite(joined[cheapest], joined[cheapest + 1]);
    joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(cheapest) + 1);
  }
  for (std::size_t i = 0; i < joined.size(); ++i) {
    for (std::size_t j = i + 1; j < joined.size(); ++j) {
      if (!overlap(joined[i], joined[j])) continue;
      joined[i] = unite(joined[i], joined[j]);
      joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(j));
      j = i;  // the grown rectangle may now reach others
    }
  }
  return joined;
}

const std::uint32_t* rowOf(const RgbImage& image, int y) {
  return image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
}

// Within a run of differing rows (`run`, as wide as its changes), the bands
// of columns that differ, each as tall as its own changes: a band wherever
// columns that never differ in the run part them.
std::vector<PixelRect> bandsOfRun(const RgbImage& now, const RgbImage& shown, PixelRect run) {
  std::vector<char> differs(static_cast<std::size_t>(run.width), 0);
  for (int y = run.y; y < run.y + run.height; ++y) {
    const std::uint32_t* a = rowOf(now, y);
    const std::uint32_t* b = rowOf(shown, y);
    for (int x = 0; x < run.width; ++x) differs[static_cast<std::size_t>(x)] |= a[run.x + x] != b[run.x + x];
  }
  std::vector<PixelRect> bands;
  for (int x = 0; x < run.width;) {
    if (!differs[static_cast<std::size_t>(x)]) {
      ++x;
      continue;
    }
    int end = x;
    while (end < run.width && differs[static_cast<std::size_t>(end)]) ++end;
    const auto bytes = static_cast<std::size_t>(end - x) * sizeof(std::uint32_t);
    const auto rowDiffers = [&](int y) {
      return !sameBytes(rowOf(now, y) + run.x + x, rowOf(shown, y) + run.x + x, bytes);
    };
    int top = run.y;
    while (!rowDiffers(top)) ++top;
    int bottom = run.y + run.height;
    while (!rowDiffers(bottom - 1)) --bottom;
    bands.push_back({run.x + x, top, end - x, bottom - top});
    x = end;
  }
  return bands;
}

int pictureHeight(const VgaState& vga) {
  return vga.mode == kModeGraphics ? kGraphicsHeight : kTextRows * kTextCellHeight;
}

bool samePhase(BlinkPhase a, BlinkPhase b) { return a.blinkOn == b.blinkOn && a.cursorOn == b.cursorOn; }

// The part of the screen the current mode shows.
bool sameShownMemory(const VgaState& a, const VgaState& b) {
  if (a.mode == kModeGraphics) {
    const std::size_t bytes = static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight;
    return sameBytes(a.graphicsMemory.data(), b.graphicsMemory.data(), bytes);
  }
  const std::size_t bytes = static_cast<std::size_t>(kTextColumns) * kTextRows * 2;
  return sameBytes(a.textMemory.data(), b.textMemory.data(), bytes);
}

bool sameDac(const VgaState& a, const VgaState& b) { return sameBytes(a.dac.data(), b.dac.data(), a.dac.size()); }

}  // namespace

bool wholeScreenMayDiffer(const VgaState& now, const VgaState& shown) {
  return now.mode != shown.mode || !sameDac(now, shown);
}

std::vector<RowSpan> rowsThatMayDiffer(const VgaState& now, BlinkPhase phase, const VgaState& shown,
                                       BlinkPhase shownPhase) {
  const int height = pictureHeight(now);
  if (wholeScreenMayDiffer(now, shown)) return {{0, height}};
  const bool text = now.mode != kModeGraphics;
  const bool newPhase = text && !samePhase(phase, shownPhase);
  std::vector<RowSpan> spans;
  addMemoryRows(now, shown, spans);
  // A new blink phase shows on the blinking characters (where the memory is
  // the same, so are they; only when their own phase turned, not the
  // cursor's alone) and the cursor. The text pointer's cell never blinks:
  // its mask clears the blink bit.
  if (newPhase && phase.blinkOn != shownPhase.blinkOn) addBlinkingRows(now, spans);
  if (now.pointerVisible != shown.pointerVisible || now.pointerX != shown.pointerX || now.pointerY != shown.pointerY) {
    spans.push_back(pointerRows(now));
    spans.push_back(pointerRows(shown));
  }
  if (newPhase || (text && !sameCursor(now, shown))) {
    spans.push_back(cursorRows(now));
    spans.push_back(cursorRows(shown));
  }
  return joinedRows(std::move(spans), height);
}

std::vector<PixelRect> differingPixels(const RgbImage& now, const RgbImage& shown, const std::vector<RowSpan>& rows,
                                       std::size_t mostParts, long long rectCost) {
  if (now.width != shown.width || now.height != shown.height) return {{0, 0, now.width, now.height}};
  // Each run of differing rows, as wide as its changes.
  std::vector<PixelRect> runs;
  for (const RowSpan& span : rows) {
    for (int y = std::max(span.top, 0); y < std::min(span.bottom, now.height); ++y) {
      const std::uint32_t* a = rowOf(now, y);
      const std::uint32_t* b = rowOf(shown, y);
      if (sameBytes(a, b, static_cast<std::size_t>(now.width) * sizeof(std::uint32_t))) continue;
      int x0 = 0;
      while (a[x0] == b[x0]) ++x0;
      int x1 = now.width;
      while (a[x1 - 1] == b[x1 - 1]) --x1;
      const PixelRect line{x0, y, x1 - x0, 1};
      if (!runs.empty() && runs.back().y + runs.back().height == y) {
        runs.back() = unite(runs.back(), line);
      } else {
        runs.push_back(line);
      }
    }
  }
  // Then each run's bands of differing columns, those that cost less joined
  // than apart joined again.
  std::vector<PixelRect> parts;
  for (const PixelRect& run : runs) {
    for (const PixelRect& band :
         joinedParts(bandsOfRun(now, shown, run), std::numeric_limits<std::size_t>::max(), rectCost))
      parts.push_back(band);
  }
  return joinedParts(parts, mostParts, rectCost);
}

std::vector<PixelRect> drawChangedParts(const VgaState& now, BlinkPhase phase, const VgaState& shown,
                                        BlinkPhase shownPhase, bool redrawAll, RgbImage& picture,
                                        RgbImage& shownPicture, long long rectCost) {
  const std::vector<RowSpan> rows =
      redrawAll ? std::vector<RowSpan>{{0, pictureHeight(now)}} : rowsThatMayDiffer(now, phase, shown, shownPhase);
  for (const RowSpan& span : rows) renderScreenRows(now, phase, /*withPointer=*/true, span, picture);
  std::vector<PixelRect> parts =
      redrawAll ? std::vector<PixelRect>{{0, 0, picture.width, picture.height}}
                : differingPixels(picture, shownPicture, rows, wholeScreenMayDiffer(now, shown) ? 1 : kMostChangedParts,
                                  rectCost);
  copyRows(picture, rows, shownPicture);
  return parts;
}

void copyRows(const RgbImage& from, const std::vector<RowSpan>& rows, RgbImage& to) {
  if (from.width != to.width || from.height != to.height) {
    to = from;
    return;
  }
  for (const RowSpan& span : rows) {
    const int top = std::max(span.top, 0);
    const int bottom = std::min(span.bottom, from.height);
    if (bottom <= top) continue;
    const std::size_t begin = static_cast<std::size_t>(top) * from.width;
    const std::size_t end = static_cast<std::size_t>(bottom) * from.width;
    std::copy(from.pixels.begin() + static_cast<std::ptrdiff_t>(begin),
              from.pixels.begin() + static_cast<std::ptrdiff_t>(end),
              to.pixels.begin() + static_cast<std::ptrdiff_t>(begin));
  }
}

bool showsSame(const VgaState& now, BlinkPhase phase, const VgaState& shown, BlinkPhase shownPhase) {
  if (now.mode != shown.mode || !sameDac(now, shown) || !sameShownMemory(now, shown)) return false;
  if (now.pointerVisible != shown.pointerVisible ||
      (now.pointerVisible && (now.pointerX != shown.pointerX || now.pointerY != shown.pointerY))) {
    return false;
  }
  if (now.mode == kModeGraphics) return true;
  return samePhase(phase, shownPhase) && sameCursor(now, shown);
}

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
  std::uint64_t sameUs = timeUs;
  std::uint64_t changedUs = timeUs + kVgaFrameIntervalUs;
  while (samePhase(blinkPhaseAt(changedUs), phase)) {
    sameUs = changedUs;
    changedUs += kVgaFrameIntervalUs;
  }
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

std::uint64_t frameAfter(std::uint64_t dueUs, std::uint64_t presentedUs) {
  const std::uint64_t nextUs = dueUs + kVgaFrameIntervalUs;
  return nextUs > presentedUs ? nextUs : presentedUs + kVgaFrameIntervalUs;
}

}  // namespace quill
