// Pieces of generated C++ sources: byte tables and string literals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

// "  0x0F, 0x10, ...," rows of bytesPerRow bytes, each row indented and ending in a newline.
std::string cppByteRows(const std::vector<std::uint8_t>& bytes, std::size_t bytesPerRow);

// A string literal holding exactly these bytes: printable ASCII as itself, everything else
// as three-digit octal escapes (which, unlike \x, cannot swallow a following digit).
std::string cppStringLiteral(std::string_view bytes);

}  // namespace quill::tools
