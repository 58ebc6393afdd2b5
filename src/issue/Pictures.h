// The palette and picture tables of the issue, as the build compiles them from content/,
// and the snapshot of colour registers the fades keep.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quill {

// 256 x (red, green, blue), 0..63 each, in register order.
using Palette = std::array<std::uint8_t, 768>;

// Colour registers 0..63 as read back: 64 x (red, green, blue).
struct PaletteSnapshot {
  std::array<std::uint8_t, 192> rgb{};
};

inline constexpr std::size_t kFrameBufferBytes = 64000;

// A picture in frame-buffer layout (320 x 200 palette indices, no header),
// with the name the trace shows for it.
struct FullScreenImage {
  std::string_view name;
  const std::uint8_t* pixels = nullptr;  // 64000 bytes
};

}  // namespace quill
