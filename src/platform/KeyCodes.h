// The key codes the magazine reads with readKeyCode: a plain key gives its character code, a key
// whose first code is 0 gives 256 + its second code. The benchmark reads this file too.
#pragma once

#include <cstdint>

namespace quill::key {

inline constexpr std::uint16_t kEnter = 13;
inline constexpr std::uint16_t kEsc = 27;
inline constexpr std::uint16_t kSpace = 32;
inline constexpr std::uint16_t kUp = 328;
inline constexpr std::uint16_t kLeft = 331;
inline constexpr std::uint16_t kRight = 333;
inline constexpr std::uint16_t kDown = 336;

}  // namespace quill::key
