/*
 * Works out a module's playing time by walking its rows as a player would, without rendering
 * sound. Order, row, speed and tempo carry over from row to row. Each row's effects are gathered
 * first, then its time is added, then the next position is chosen. The walk ends at a row already
 * played, at a stop, or past the last order.
 */
#include "modcompose/SongTiming.h"

#include <vector>

namespace quill::tools {

namespace {

constexpr int kEffectJump = 0xB;
constexpr int kEffectBreak = 0xD;
constexpr int kEffectSpeed = 0xF;
constexpr int kFirstTempoValue = 0x20;

// Dxx holds its row as two decimal digits.
int breakRowOf(int param) { return (param >> 4) * 10 + (param & 0x0F); }

}  // namespace

// Speed 6 at tempo 125 gives 6 * 2.5 / 125 = 0.12 seconds. The tempo must not be zero.
double rowSeconds(int speed, int tempo) { return speed * 2.5 / tempo; }

SongTiming measureSongTiming(const ModModule& module) {
  SongTiming timing;
  const std::size_t orderCount = module.orders.size();
  // Marks are kept per order position, not per pattern, so a pattern listed twice in the orders is
  // not mistaken for a repeat.
  std::vector<bool> visited(orderCount * kModRowsPerPattern, false);
  timing.orderStartSeconds.assign(orderCount, -1.0);
  int speed = kModStartSpeed;
  int tempo = kModStartTempo;
  std::size_t order = 0;
  int row = 0;
  while (order < orderCount) {
    const std::size_t visit = order * kModRowsPerPattern + static_cast<std::size_t>(row);
    if (visited[visit]) {
      timing.repeatOrder = static_cast<int>(order);
      return timing;
    }
    visited[visit] = true;
    if (timing.orderStartSeconds[order] < 0.0) {
      timing.orderStartSeconds[order] = timing.seconds;
    }

    const ModRow& cells =
        module.patterns[static_cast<std::size_t>(module.orders[order])][static_cast<std::size_t>(row)];
    // Jumps wait until all channels are read; if several set the same thing, the last channel
    // wins.
    int jumpOrder = -1;
    int breakRow = -1;
    bool stopped = false;
    for (const ModCell& cell : cells) {
      if (cell.effect == kEffectSpeed) {
        if (cell.effectParam == 0) {
          stopped = true;
        } else if (cell.effectParam < kFirstTempoValue) {
          speed = cell.effectParam;
        } else {
          tempo = cell.effectParam;
        }
      } else if (cell.effect == kEffectJump) {
        jumpOrder = cell.effectParam;
      } else if (cell.effect == kEffectBreak) {
        breakRow = breakRowOf(cell.effectParam);
      }
    }
    // Added after the effects, so a speed or tempo change already counts for its own row, and a
    // stopping row still counts once.
    timing.seconds += rowSeconds(speed, tempo);
    ++timing.rowsPlayed;
    if (stopped) {
      break;
    }

    if (jumpOrder >= 0 || breakRow >= 0) {
      // With both effects on one row, the jump picks the order and the break picks the row. A
      // break row outside the pattern becomes row 0.
      order = jumpOrder >= 0 ? static_cast<std::size_t>(jumpOrder) : order + 1;
      row = breakRow >= 0 && breakRow < kModRowsPerPattern ? breakRow : 0;
    } else if (++row == kModRowsPerPattern) {
      row = 0;
      ++order;
    }
  }
  timing.repeatOrder = 0;
  return timing;
}

}  // namespace quill::tools
