// The menu's arrow: its path left and right, and the pixels it draws.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Pc.h"
#include "shell/MainMenu.h"
#include "shell/MenuArrow.h"
#include "support/TestHost.h"

namespace quill {
namespace {

// Follows the menu's arrow first as bare movement and then as pixels. The first test records the
// column before each moveArrow and compares the series with an opening run and two full cycles.
// The second draws through drawMenuCursor on a test host and searches the frame buffer for
// anything outside the arrow's lane.
TEST(MenuArrow, RunsOutToTheRightThenBobsInACycleOf25Passes) {
  MenuState menu;
  std::vector<int> drawnAt;
  // 18 passes cover columns 125 to 142; two cycles of 25 bring the total to 68.
  for (int pass = 0; pass < 18 + 2 * 25; ++pass) {
    drawnAt.push_back(menu.arrowColumn);
    moveArrow(menu);
  }
  std::vector<int> expectedStart;
  for (int column = 125; column <= 142; ++column) expectedStart.push_back(column);
  EXPECT_EQ(std::vector<int>(drawnAt.begin(), drawnAt.begin() + 18), expectedStart);
  // Then 142, 141, ..., 130, 131, ..., 142: a cycle of 25 passes.
  std::vector<int> cycle;
  // 13 columns down and 12 up make 25. Column 142 ends one cycle and starts the next, so it
  // appears twice in a row.
  for (int column = 142; column >= 130; --column) cycle.push_back(column);
  for (int column = 131; column <= 142; ++column) cycle.push_back(column);
  ASSERT_EQ(cycle.size(), 25u);
  EXPECT_EQ(std::vector<int>(drawnAt.begin() + 18, drawnAt.begin() + 43), cycle);
  EXPECT_EQ(std::vector<int>(drawnAt.begin() + 43, drawnAt.begin() + 68), cycle);
}

TEST(MenuArrow, DrawsOnlyInsideItsLaneAndNeverPastTheScreen) {
  test::TestHost host;
  Pc pc(host, {});
  pc.run([&](Pc& machine) {
    machine.setVideoMode(0x13);
    for (const std::int16_t row : {std::int16_t{2}, std::int16_t{102}, std::int16_t{182}}) {
      // EEh marks untouched bytes. The fill covers all 65536 bytes, so writes past the 64000
      // visible ones show up too.
      std::fill(machine.frameBuffer(), machine.frameBuffer() + 65536, std::uint8_t{0xEE});
      MenuState menu;
      menu.menuCursorRow = row;
      for (int pass = 0; pass < 60; ++pass) drawMenuCursor(machine, menu);
      for (int offset = 0; offset < 65536; ++offset) {
        if (machine.frameBuffer()[offset] == 0xEE) continue;
        const int x = offset % 320;
        const int y = offset / 320;
        ASSERT_LT(offset, 64000) << "row " << row;
        EXPECT_GE(x, 125) << "row " << row;
        EXPECT_LE(x, 173) << "row " << row;
        EXPECT_GE(y, row - 1) << "row " << row;
        EXPECT_LE(y, std::min(row + 19, 199)) << "row " << row;
      }
      // The tip of the arrow, light grey, at its last place.
      MenuState last;
      last.menuCursorRow = row;
      // The 60th draw shows the arrow after 59 moves, at column 134, so the tip is expected at 134
      // + 22 = 156.
      for (int pass = 0; pass < 59; ++pass) moveArrow(last);
      EXPECT_EQ(machine.frameBuffer()[(row - 1) * 320 + last.arrowColumn + 22], 19) << "row " << row;
    }
  });
}

}  // namespace
}  // namespace quill
