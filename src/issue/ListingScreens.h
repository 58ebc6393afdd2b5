// The programming listing as the build compiles it from content/: seven
// screens of console lines, each line as PC bytes with its tabs kept.
#pragma once

#include <span>
#include <string_view>

namespace quill {

inline constexpr int kListingScreens = 7;

struct ListingScreen {
  std::span<const std::string_view> lines;  // in the order they are written
};

}  // namespace quill
