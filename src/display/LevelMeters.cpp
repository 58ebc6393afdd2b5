#include "display/LevelMeters.h"

#include <cstring>

#include "display/Palette.h"
#include "platform/Pc.h"
#include "sound/SoundDriver.h"

namespace quill {
namespace {

constexpr int kMeterWidth = 2 * kMeterHalfWidth + 1;
constexpr int kScreenWidth = 320;
constexpr int kScreenRows = 200;

void drawMeterRow(Pc& pc, int centre, int y, std::uint8_t colour) {
  for (int x = centre - kMeterHalfWidth; x <= centre + kMeterHalfWidth; ++x) {
    putPixel(pc, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
  }
}

// The meter pixel by pixel, each through putPixel's wrapping offset: for
// marks whose rows leave the screen.
void drawMeterPixelByPixel(Pc& pc, int centre, int markRow, std::uint8_t colour) {
  drawMeterRow(pc, centre, markRow, colour);
  for (int k = 1; k <= kMeterClearedRows; ++k) drawMeterRow(pc, centre, markRow - k, 0);
}

// The same pixels as spans, for a meter whose rows all lie on the screen
// (where putPixel's offset neither wraps nor passes the frame buffer).
void drawMeterSpans(Pc& pc, int centre, int markRow, std::uint8_t colour) {
  std::uint8_t* const left = pc.frameBuffer() + centre - kMeterHalfWidth;
  std::memset(left + markRow * kScreenWidth, colour, kMeterWidth);
  for (int y = markRow - kMeterClearedRows; y < markRow; ++y) std::memset(left + y * kScreenWidth, 0, kMeterWidth);
}

}  // namespace

void drawLevelMeter(Pc& pc, std::int16_t level, int channel) {
  if (channel < 1 || channel > kMeterChannels) return;
  const int centre = meterCentreColumn(channel);
  const int step = level / 3;  // C++ division truncates toward zero
  const int markRow = kMeterZeroRow + step;
  const auto colour = static_cast<std::uint8_t>(kMeterZeroColour + step);
  if (markRow - kMeterClearedRows >= 0 && markRow < kScreenRows) {
    drawMeterSpans(pc, centre, markRow, colour);
  } else {
    drawMeterPixelByPixel(pc, centre, markRow, colour);
  }
}

void updateLevelMeters(Pc& pc, SoundDriver& driver) {
  for (int channel = 1; channel <= kMeterChannels; ++channel) {
    const auto level = static_cast<std::int16_t>(driverChannelLevel(driver, static_cast<std::uint16_t>(channel)));
    drawLevelMeter(pc, level, channel);
  }
}

}  // namespace quill
