/*
 * Each meter is redrawn by turning a level into a row offset that sets both the mark's position
 * and its colour, then blacking out the rows above.
 */
#include "display/LevelMeters.h"

#include "display/Palette.h"
#include "sound/SoundDriver.h"

namespace quill {
namespace {

void drawMeterRow(Pc& pc, int centre, int y, std::uint8_t colour) {
  for (int x = centre - kMeterHalfWidth; x <= centre + kMeterHalfWidth; ++x) {
    putPixel(pc, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
  }
}

}  // namespace

void drawLevelMeter(Pc& pc, std::int16_t level, int channel) {
  if (channel < 1 || channel > kMeterChannels) return;
  const int centre = meterCentreColumn(channel);
  // Level 10 gives step 3: the mark goes to row 176 in colour 28 and rows 175 to 157 are wiped.
  // Levels -2 to 2 all give step 0.
  const int step = level / 3;  // C++ division truncates toward zero
  const int markRow = kMeterZeroRow + step;
  drawMeterRow(pc, centre, markRow, static_cast<std::uint8_t>(kMeterZeroColour + step));
  // The wipe starts one row above the mark, so it never erases the mark just drawn.
  for (int k = 1; k <= kMeterClearedRows; ++k) drawMeterRow(pc, centre, markRow - k, 0);
}

void updateLevelMeters(Pc& pc, SoundDriver& driver) {
  for (int channel = 1; channel <= kMeterChannels; ++channel) {
    const auto level = static_cast<std::int16_t>(driverChannelLevel(driver, static_cast<std::uint16_t>(channel)));
    drawLevelMeter(pc, level, channel);
  }
}

}  // namespace quill
