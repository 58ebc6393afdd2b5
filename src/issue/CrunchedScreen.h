// A text screen in the crunched format: the bytes, their 16-bit length, and the
// name the trace shows for it.
#pragma once

#include <cstdint>
#include <string_view>

namespace quill {

struct CrunchedScreen {
  std::string_view name;
  const std::uint8_t* bytes = nullptr;
  std::uint16_t length = 0;
};

}  // namespace quill
