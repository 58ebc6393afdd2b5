/*
 * Turns raw bytes into C++ source text, either as indented rows of hex values or as one quoted
 * literal.
 */
#include "core/CppSource.h"

#include <cstdio>

namespace quill::tools {

// bytesPerRow must be above 0, as it is a divisor; a short last row still gets its newline.
std::string cppByteRows(const std::vector<std::uint8_t>& bytes, std::size_t bytesPerRow) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X,", bytes[i]);
    out += (i % bytesPerRow == 0) ? "    " : " ";
    out += text;
    if (i % bytesPerRow == bytesPerRow - 1 || i + 1 == bytes.size()) {
      out += '\n';
    }
  }
  return out;
}

std::string cppStringLiteral(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // '?' is escaped too, so that two in a row cannot begin a trigraph.
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += c;
    } else {
      char text[8];
      std::snprintf(text, sizeof text, "\\%03o", byte);
      out += text;
    }
  }
  out += '"';
  return out;
}

}  // namespace quill::tools
