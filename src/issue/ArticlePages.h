// The pages of the graphic articles as the build compiles them from
// content/articles/: for each section its pages, for each page its 14 slots.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quill {

inline constexpr int kPageSlots = 14;
inline constexpr int kMaxLineChars = 53;

// A page: the line of each slot as PC bytes, or none. A line may be empty or
// hold only spaces; such a slot stays black as an empty one does.
struct ArticlePage {
  std::array<std::optional<std::string_view>, kPageSlots> slots;
};

// One graphic section's pages, page 1 first.
struct ArticleSection {
  int sectionId = 0;
  std::string_view name;  // the name of its content file, "scene-report"
  std::span<const ArticlePage> pages;
};

}  // namespace quill
