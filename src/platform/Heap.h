// The program's heap: 40000 bytes, first fit, blocks placed on 8-byte
// boundaries as the run-time's heap did. Blocks are handed out zeroed, so no
// byte of a block is ever indeterminate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace quill {

class Heap {
 public:
  static constexpr std::size_t kSizeBytes = 40000;
  static constexpr std::size_t kGranularityBytes = 8;

  // Null when no free stretch is large enough.
  std::uint8_t* allocate(std::size_t bytes);
  // Returns false for a pointer that is not a live block.
  bool free(std::uint8_t* block);
  std::size_t bytesInUse() const;

 private:
  alignas(16) std::array<std::uint8_t, kSizeBytes> memory_{};
  std::map<std::size_t, std::size_t> blocks_;  // offset -> size
};

}  // namespace quill
