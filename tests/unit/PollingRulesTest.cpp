// The rules the window hosts share: when a polling program is put to sleep, and where a
// point of the shown picture lies in the mouse driver's units.
#include <gtest/gtest.h>

#include <string>

#include "host/present/PollingRules.h"

namespace quill {
namespace {

// Each poll as a letter: '.' found nothing, 'i' found input, 'w' a wait of the program's;
// the polls that yield marked by their place.
std::string yieldsOf(const std::string& polls) {
  EmptyPolls empty;
  std::string yields;
  for (char poll : polls) {
    if (poll == 'w') {
      empty.programWaited();
      yields += ' ';
      continue;
    }
    yields += empty.yieldAfter(poll == 'i') ? 'Y' : ' ';
  }
  return yields;
}

TEST(EmptyPolls, EveryTwelfthEmptyPollInARowYieldsAndInputOrAWaitStartsTheCountAgain) {
  const struct {
    std::string polls;
    std::string yields;
  } cases[] = {
      {"...........", "           "},
      {"............", "           Y"},
      {"........................", "           Y           Y"},
      {"......i............", "                  Y"},
      {"..........w............", "                      Y"},
      {"...........i", "            "},
  };
  for (const auto& c : cases) EXPECT_EQ(yieldsOf(c.polls), c.yields) << c.polls;
}

TEST(DriverPosition, APointOfThePictureInTheDriversUnitsWithItsEdgesHeld) {
  const struct {
    double x, y, width, height;
    DriverPosition expected;
  } cases[] = {
      {0, 0, 960, 720, {0, 0}},          {959.9, 719.9, 960, 720, {639, 199}}, {480, 360, 960, 720, {320, 100}},
      {1.49, 3.59, 960, 720, {0, 0}},                                  // a unit is 1.5 pixels wide, 3.6 high
      {1.5, 3.6, 960, 720, {1, 1}},      {-20, -5, 960, 720, {0, 0}},  // outside: the nearest edge
      {2000, 900, 960, 720, {639, 199}}, {250.5, 30.5, 320, 200, {501, 30}},   {10, 10, 0, 720, {0, 0}},  // no picture
  };
  for (const auto& c : cases) {
    EXPECT_EQ(driverPositionIn(c.x, c.y, c.width, c.height), c.expected) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace quill
