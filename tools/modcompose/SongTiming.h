// How long a module plays before it starts over, followed the way ProTracker plays it: rows
// of `speed` ticks, a tick lasting 2.5 / tempo seconds, Fxx changing speed (01..1F) or tempo
// (20..FF), Dxx breaking to a row of the next order, Bxx jumping to an order.
#pragma once

#include <vector>

#include "modcompose/ModModule.h"

namespace quill::tools {

constexpr int kModStartSpeed = 6;    // ticks per row when a module starts
constexpr int kModStartTempo = 125;  // beats per minute when a module starts

struct SongTiming {
  double seconds = 0.0;  // playing time until the song repeats itself
  int rowsPlayed = 0;
  int repeatOrder = 0;                    // the order index playback continues at after that
  std::vector<double> orderStartSeconds;  // when each order is first reached; -1 = never
};

SongTiming measureSongTiming(const ModModule& module);

// Seconds one row lasts at this speed and tempo.
double rowSeconds(int speed, int tempo);

}  // namespace quill::tools
