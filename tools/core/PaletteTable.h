// The magazine palette as a text table ("index red green blue" per line, 6-bit components,
// '#' starts a comment), read into the 768 bytes the colour registers take, and the entries
// the program's own drawing relies on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

inline constexpr int kPaletteEntries = 256;
inline constexpr int kMaxComponent = 63;

struct Rgb6 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb6&) const = default;
};

struct PaletteTable {
  std::array<Rgb6, kPaletteEntries> entries{};
  std::array<int, kPaletteEntries> lineOfEntry{};  // where each entry is written, from 1

  // 768 bytes in register order: red, green, blue of entry 0, then entry 1, ...
  std::array<std::uint8_t, 3 * kPaletteEntries> registerBytes() const;
};

struct PaletteProblem {
  int line = 0;  // counted from 1; 0 for the table as a whole
  std::string message;
};

// Reads the table. Throws SourceError with the line for a malformed line, a component
// outside 0..63, an index out of order or repeated, and for a table without all 256 entries.
PaletteTable parsePaletteTable(std::string_view text);

// The fixed entries of the magazine palette: 0..15 the text colours, 16..31 the grey
// ramp, 32..47 the red ramp, 224..231 black, 255 white.
struct FixedEntry {
  int index;
  Rgb6 colour;
  const char* role;
};
std::vector<FixedEntry> magazineFixedEntries();

// One problem for every fixed entry that the table holds with another colour.
std::vector<PaletteProblem> checkMagazineFixedEntries(const PaletteTable& table);

std::string describeRgb(const Rgb6& colour);  // "(59, 59, 59)"

}  // namespace quill::tools
