/*
 * Serves blocks from a fixed array, with an offset-ordered map as the sole record of live blocks.
 */
#include "platform/Heap.h"

#include <cstring>

namespace quill {

std::uint8_t* Heap::allocate(std::size_t bytes) {
  std::size_t offset = 0;
  for (const auto& [start, size] : blocks_) {
    if (start - offset >= bytes) break;
    // Rounds the block's end up to the boundary: 13 bytes at 16 end at 29, so the next candidate
    // is 32.
    offset = (start + size + kGranularityBytes - 1) / kGranularityBytes * kGranularityBytes;
  }
  if (offset > kSizeBytes || kSizeBytes - offset < bytes) return nullptr;
  blocks_[offset] = bytes;
  std::memset(memory_.data() + offset, 0, bytes);
  return memory_.data() + offset;
}

bool Heap::free(std::uint8_t* block) {
  if (block < memory_.data() || block >= memory_.data() + kSizeBytes) return false;
  return blocks_.erase(static_cast<std::size_t>(block - memory_.data())) == 1;
}

std::size_t Heap::bytesInUse() const {
  std::size_t total = 0;
  for (const auto& entry : blocks_) total += entry.second;
  return total;
}

}  // namespace quill
