// One pixel of a full-screen picture changed to another colour, and what the region check
// must say of it: the tests of both pictures run tables of these.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/PictureChecks.h"

namespace quill::test {

struct RegionCase {
  const char* what;
  int x, y, colour;
  const char* region;      // nullptr: the change breaks no region
  const char* takes = "";  // the colours the message names for the region ("" not checked)
};

// Changes the pixel of `pixels` (320 x 200) and checks that the region named by the case is
// reported alone, from that pixel, with the message naming the pixel and the region.
inline void expectRegionCase(std::vector<std::uint8_t> pixels, const std::vector<tools::PictureRegion>& regions,
                             const RegionCase& c) {
  pixels[static_cast<std::size_t>(c.y * tools::kPictureWidth + c.x)] = static_cast<std::uint8_t>(c.colour);
  const std::vector<tools::RegionProblem> problems = tools::checkPictureRegions(pixels, regions);
  if (c.region == nullptr) {
    EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front().message;
    return;
  }
  ASSERT_EQ(problems.size(), 1u) << c.what;
  const tools::RegionProblem& problem = problems.front();
  EXPECT_EQ(problem.region, c.region) << c.what;
  EXPECT_EQ(problem.x, c.x) << c.what;
  EXPECT_EQ(problem.y, c.y) << c.what;
  EXPECT_EQ(problem.colour, c.colour) << c.what;
  EXPECT_EQ(problem.wrongPixels, 1) << c.what;
  const std::string at = "pixel (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") of " + c.region;
  EXPECT_NE(problem.message.find(at), std::string::npos) << problem.message;
  const std::string takes = std::string("that region takes ") + c.takes;
  EXPECT_NE(problem.message.find(takes), std::string::npos) << problem.message;
}

}  // namespace quill::test
