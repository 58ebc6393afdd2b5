// What changed on the screen between two frames, so that a host shows only
// that: first the picture rows the VGA state can have changed, then, within
// them, the rectangles of pixels that did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/VgaState.h"
#include "host/present/SharpScaler.h"
#include "host/present/VgaRenderer.h"

namespace quill {

// A present shows at most this many rectangles; more are joined.
inline constexpr std::size_t kMostChangedParts = 8;
// Showing one more rectangle costs about as much as showing this many more
// picture pixels in a window of 960x720 under Xvfb (this process and the X
// server): some 3 to 5 us a rectangle against 10 ns a pixel of text mode's
// picture and 20 ns of mode 13h's. A host that shows the picture larger
// gives a smaller figure: there each picture pixel costs more.
inline constexpr long long kPixelsARectCosts = 256;

// Whether every row can differ: the mode or the DAC differs.
bool wholeScreenMayDiffer(const VgaState& now, const VgaState& shown);

// The rows of renderScreen's picture that can differ between the state shown
// (in shownPhase) and the state now (in phase), as runs top to bottom, apart
// (at most kMostChangedParts): the rows of video memory that differ, the
// pointer's old and new places and, in text mode, the cursor's, and with a
// new blink phase the rows of blinking characters; all rows when the whole
// screen may differ.
std::vector<RowSpan> rowsThatMayDiffer(const VgaState& now, BlinkPhase phase, const VgaState& shown,
                                       BlinkPhase shownPhase);

// The rectangles, apart, that hold every pixel within `rows` that differs
// between the pictures: one a band of the columns that differ in a run of
// differing rows, as tall as its own changes (columns that never differ in
// the run part two bands), two joined where one holding both shows at most
// rectCost pixels more than theirs, at most mostParts; top to bottom by
// runs, left to right within one; none when nothing differs; the whole
// picture when their sizes differ.
std::vector<PixelRect> differingPixels(const RgbImage& now, const RgbImage& shown, const std::vector<RowSpan>& rows,
                                       std::size_t mostParts = kMostChangedParts,
                                       long long rectCost = kPixelsARectCosts);

// One present's drawing: the rows of the screen now that can differ from the
// screen shown (all of them when redrawAll) rendered into `picture` and
// copied into `shownPicture`, which held what was shown; gives the
// rectangles of shownPicture that changed (differingPixels, with rectCost):
// the whole picture when redrawAll or its size changed, one rectangle when
// the mode or the DAC changed.
std::vector<PixelRect> drawChangedParts(const VgaState& now, BlinkPhase phase, const VgaState& shown,
                                        BlinkPhase shownPhase, bool redrawAll, RgbImage& picture,
                                        RgbImage& shownPicture, long long rectCost = kPixelsARectCosts);

// Whether the screen now (in phase) shows exactly what the screen shown (in
// shownPhase) showed: same mode, DAC, memory of the mode, pointer and, in text
// mode, cursor and blink phase.
bool showsSame(const VgaState& now, BlinkPhase phase, const VgaState& shown, BlinkPhase shownPhase);

// Copies into `shown` what showsSame compares (not all of video memory).
void rememberShown(const VgaState& now, VgaState& shown);

// The first microsecond after timeUs at which the blink phase differs.
std::uint64_t nextBlinkChangeUs(std::uint64_t timeUs);

// When the frame after one due at dueUs and presented at presentedUs falls
// due: a VGA frame after dueUs, or after presentedUs when that time has
// already passed by then (the cadence kept unless a whole frame was missed).
std::uint64_t frameAfter(std::uint64_t dueUs, std::uint64_t presentedUs);

// Copies `rows` of one picture to another of its size, or all of it to one
// of another size.
void copyRows(const RgbImage& from, const std::vector<RowSpan>& rows, RgbImage& to);

}  // namespace quill
