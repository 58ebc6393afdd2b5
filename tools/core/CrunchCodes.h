// The byte codes of the crunched text-screen format.
#pragma once

#include <cstdint>

namespace quill::tools::crunch {

constexpr std::uint8_t kLastForeground = 15;   // 0..15: foreground := code
constexpr std::uint8_t kFirstBackground = 16;  // 16..23: background := code - 16
constexpr std::uint8_t kLastBackground = 23;
constexpr std::uint8_t kNewLine = 24;       // line start += 80; position := line start
constexpr std::uint8_t kSpaceRun = 25;      // 25, n: n + 1 spaces
constexpr std::uint8_t kCharacterRun = 26;  // 26, n, ch: n + 1 cells of ch
constexpr std::uint8_t kBlinkToggle = 27;   // attribute ^= 80h
constexpr std::uint8_t kFirstNoOp = 28;     // 28..31 do nothing
constexpr std::uint8_t kLastNoOp = 31;
constexpr std::uint8_t kFirstCharacter = 32;  // 32..255: one cell of that character

constexpr int kMaxRunCells = 256;

}  // namespace quill::tools::crunch
