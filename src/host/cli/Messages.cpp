/*
 * Quotes text of unknown content for a one-line message: control characters, quotes and
 * backslashes are escaped, and long text is cut.
 */
#include "host/cli/Messages.h"

namespace quill {
namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string escaped(unsigned char byte) {
  switch (byte) {
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\n': return "\\n";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: break;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  // One hex digit for each half of the byte: 0x1B becomes \x1B.
  return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

}  // namespace

std::string quoteForMessage(std::string_view text) {
  constexpr std::size_t kMaxQuotedChars = 60;
  std::string out = "\"";
  std::size_t chars = 0;
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool continuation = (byte & 0xC0) == 0x80;  // inside a UTF-8 character
    // Only a character's first byte is counted, so the cut falls before the 61st character and
    // never inside a UTF-8 sequence.
    if (!continuation && chars++ == kMaxQuotedChars) break;
    if (isControl(text[at]) || byte == '"' || byte == '\\') {
      out += escaped(byte);
    } else {
      out += text[at];
    }
  }
  out += "\"";
  if (at < text.size()) out += "...";
  return out;
}

}  // namespace quill
