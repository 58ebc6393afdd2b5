// The crunched-screen decoder on any stream of any length, at any start cell.
// Input: two bytes of start cell (low first), then the stream. The screen is
// guarded on both sides so a write past its 2000 cells shows even where
// AddressSanitizer would not see it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "display/Crunch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto destination = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(size - 2, 0xFFFF));
  constexpr std::size_t kGuard = 64;
  constexpr std::uint8_t kGuardByte = 0xA5;
  std::array<std::uint8_t, 2 * quill::kTextScreenCells + 2 * kGuard> screen;
  screen.fill(kGuardByte);
  quill::decodeCrunched(data + 2, length, screen.data() + kGuard, destination);
  const bool guardsIntact =
      std::all_of(screen.begin(), screen.begin() + kGuard, [](std::uint8_t b) { return b == kGuardByte; }) &&
      std::all_of(screen.end() - kGuard, screen.end(), [](std::uint8_t b) { return b == kGuardByte; });
  if (!guardsIntact) std::abort();
  return 0;
}
