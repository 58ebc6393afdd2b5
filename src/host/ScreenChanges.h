// What changed on the screen between two frames, so that a host shows only
// that: first the picture rows the VGA state can have changed, then, within
// them, the rectangle of pixels that did.
#pragma once

#include <cstdint>

#include "host/SharpScaler.h"
#include "host/VgaRenderer.h"
#include "host/VgaState.h"

namespace quill {

// The rows of renderScreen's picture that can differ between the state shown
// (in shownPhase) and the state now (in phase): the rows of video memory that
// differ, the pointer's old and new places and, in text mode, the cursor's,
// and with a new blink phase the rows of blinking characters; all rows when
// the mode or the DAC differ.
RowSpan rowsThatMayDiffer(const VgaState& now, BlinkPhase phase, const VgaState& shown, BlinkPhase shownPhase);

// The smallest rectangle holding every pixel within `rows` that differs
// between the pictures; the whole picture when their sizes differ.
PixelRect differingPixels(const RgbImage& now, const RgbImage& shown, RowSpan rows);

// Whether the screen now (in phase) shows exactly what the screen shown (in
// shownPhase) showed: same mode, DAC, memory of the mode, pointer and, in text
// mode, cursor and blink phase.
bool showsSame(const VgaState& now, BlinkPhase phase, const VgaState& shown, BlinkPhase shownPhase);

// Copies into `shown` what showsSame compares (not all of video memory).
void rememberShown(const VgaState& now, VgaState& shown);

// The first microsecond after timeUs at which the blink phase differs.
std::uint64_t nextBlinkChangeUs(std::uint64_t timeUs);

// Copies `rows` of one picture to another of its size, or all of it to one
// of another size.
void copyRows(const RgbImage& from, RowSpan rows, RgbImage& to);

}  // namespace quill
