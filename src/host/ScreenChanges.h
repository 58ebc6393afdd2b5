// What changed on the screen between two frames, so that a host shows only
// that: first the picture rows the VGA state can have changed, then, within
// them, the rectangle of pixels that did.
#pragma once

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

// Copies `rows` of one picture to another of its size, or all of it to one
// of another size.
void copyRows(const RgbImage& from, RowSpan rows, RgbImage& to);

}  // namespace quill
