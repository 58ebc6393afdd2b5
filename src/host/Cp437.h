// The PC character set (code page 437) as Unicode: what each of the 256 character codes
// shows on screen, for text dumps, the trace and the build tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// The character a code shows: 1..31 and 127 as the PC's symbols, 0 as a space,
// 255 as a no-break space.
char32_t pcGlyphToUnicode(std::uint8_t code);

// Every byte as the glyph the screen shows for it, in UTF-8 (for screen dumps).
std::string pcScreenToUtf8(std::string_view pcBytes);

// Bytes below 128 as themselves (a tab stays a tab), 128..255 as their glyphs, in UTF-8
// (for the trace, where control codes keep their meaning).
std::string pcTextToUtf8(std::string_view pcBytes);

// The code whose glyph is this character; ASCII 32..126 map to themselves. Control
// characters and characters the PC cannot show give nothing.
std::optional<std::uint8_t> unicodeToPc(char32_t codePoint);

}  // namespace quill
