// The four channel level meters of the article panel: meter n shows the level
// of the music's channel n as a mark that moves down as the level rises, with
// the 19 rows above it wiped. The meters keep no state: what shows is what
// earlier draws left in the frame buffer.
#pragma once

#include <cstdint>

namespace quill {

class Pc;
struct SoundDriver;

inline constexpr int kMeterChannels = 4;
inline constexpr int kMeterHalfWidth = 5;
inline constexpr int kMeterZeroRow = 173;
inline constexpr int kMeterZeroColour = 25;
inline constexpr int kMeterClearedRows = 19;

// The centre column of channel 1..4's meter.
constexpr int meterCentreColumn(int channel) { return 50 * channel; }

// Draws channel 1..4's meter for a level as the driver reports it: the mark
// at row 173 + level / 3 (truncated toward zero) in colour 25 + level / 3, the
// 19 rows above it black, the rows below untouched. Any other channel draws
// nothing.
void drawLevelMeter(Pc& pc, std::int16_t level, int channel);

// Reads each channel's level from the driver just before drawing its meter.
void updateLevelMeters(Pc& pc, SoundDriver& driver);

}  // namespace quill
