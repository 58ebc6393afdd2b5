/*
 * Turns the palette's text into a table of 6-bit colours and compares that table with the colours
 * the drawing relies on. parsePaletteTable walks the text line by line, strips the comment, has
 * entryNumbers read four numbers and stores them at the next expected index, so a table it returns
 * is complete and in order. The line number kept beside each entry lets checkMagazineFixedEntries
 * point back into the text. Malformed text stops at the first error with a SourceError, while
 * wrong fixed colours are collected into a list.
 */
#include "core/PaletteTable.h"

#include <sstream>

#include "core/SourceError.h"

namespace quill::tools {
namespace {

// Components are on the 0..63 scale. The second row is the first with 21 added to every component,
// except for entry 6, whose green is 21 instead of 42, which makes it brown rather than dark
// yellow.
constexpr std::uint8_t kTextColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
// Both ramps run from light to dark, so a higher index is a darker shade: entry 16 is 59 and entry
// 31 is 8.
constexpr std::uint8_t kGreyRamp[16] = {59, 55, 52, 48, 45, 42, 38, 35, 31, 28, 25, 21, 18, 14, 11, 8};
constexpr std::uint8_t kRedRamp[16] = {63, 59, 56, 53, 50, 47, 44, 41, 38, 34, 31, 28, 25, 22, 19, 16};
constexpr int kFirstBlack = 224;
constexpr int kLastBlack = 231;
constexpr int kWhite = 255;

std::string stripComment(std::string_view line) {
  // Without a '#' this is npos, and substr then takes the whole line.
  const std::size_t hash = line.find('#');
  return std::string(line.substr(0, hash));
}

// The four numbers of an entry line; throws SourceError when the line holds anything else.
std::array<long, 4> entryNumbers(const std::string& text, int lineNumber) {
  std::istringstream in(text);
  std::array<long, 4> numbers{};
  for (long& number : numbers) {
    std::string word;
    // Accepting digits alone refuses a sign, so no number is negative; the limit of six digits
    // keeps std::stol from overflowing.
    if (!(in >> word) || word.find_first_not_of("0123456789") != std::string::npos || word.size() > 6) {
      throw SourceError(lineNumber, "expected \"index red green blue\" (four whole numbers)");
    }
    number = std::stol(word);
  }
  std::string extra;
  // The '\r' of a CRLF line end is white space to the stream, so it does not count as a further
  // word.
  if (in >> extra) {
    throw SourceError(lineNumber, "expected \"index red green blue\"; found more after them: '" + extra + "'");
  }
  return numbers;
}

}  // namespace

std::array<std::uint8_t, 3 * kPaletteEntries> PaletteTable::registerBytes() const {
  std::array<std::uint8_t, 3 * kPaletteEntries> bytes{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bytes[3 * i] = entries[i].red;
    bytes[3 * i + 1] = entries[i].green;
    bytes[3 * i + 2] = entries[i].blue;
  }
  return bytes;
}

std::string describeRgb(const Rgb6& colour) {
  return "(" + std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " + std::to_string(colour.blue) +
         ")";
}

PaletteTable parsePaletteTable(std::string_view text) {
  PaletteTable table;
  int nextIndex = 0;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline; start then moves past the end of the text and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    // Blank and comment lines are counted too, so the numbers in messages match the text as
    // written.
    ++lineNumber;
    const std::string content = stripComment(text.substr(start, end - start));
    start = end + 1;
    if (content.find_first_not_of(" \t\r") == std::string::npos) {
      continue;
    }
    const std::array<long, 4> numbers = entryNumbers(content, lineNumber);
    const long index = numbers[0];
    // Tested before the index is compared: with all 256 entries read, a further line "0 ..." would
    // otherwise be reported as a repeat.
    if (nextIndex == kPaletteEntries) {
      throw SourceError(lineNumber,
                        "entry " + std::to_string(index) + " after entry 255: the table has 256 entries, 0..255");
    }
    // Entries are stored without gaps from 0, so an index below nextIndex has already been read
    // and its lineOfEntry is set.
    if (index < nextIndex) {
      throw SourceError(lineNumber, "entry " + std::to_string(index) + " is written twice (first on line " +
                                        std::to_string(table.lineOfEntry[static_cast<std::size_t>(index)]) + ")");
    }
    if (index > nextIndex) {
      throw SourceError(lineNumber, "entry " + std::to_string(nextIndex) + " expected here, found " +
                                        std::to_string(index) + ": entries go 0..255 in order");
    }
    const char* names[] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
      // Checked while the numbers are still long: cast to eight bits first, 256 would become 0 and
      // pass.
      if (numbers[static_cast<std::size_t>(c) + 1] > kMaxComponent) {
        throw SourceError(lineNumber, "entry " + std::to_string(index) + ": " + names[c] + " is " +
                                          std::to_string(numbers[static_cast<std::size_t>(c) + 1]) +
                                          "; components are 6-bit, 0..63");
      }
    }
    // The tests above leave index equal to nextIndex and below 256, so both arrays are indexed
    // within range.
    const auto at = static_cast<std::size_t>(index);
    table.entries[at] = Rgb6{static_cast<std::uint8_t>(numbers[1]), static_cast<std::uint8_t>(numbers[2]),
                             static_cast<std::uint8_t>(numbers[3])};
    table.lineOfEntry[at] = lineNumber;
    ++nextIndex;
  }
  // Kept apart from the next test, whose message would otherwise name entry -1 as the last one.
  if (nextIndex == 0) {
    throw SourceError(0, "the table holds no entries; it must hold all 256, 0..255");
  }
  if (nextIndex != kPaletteEntries) {
    throw SourceError(
        0, "the table ends after entry " + std::to_string(nextIndex - 1) + "; it must hold all 256 entries, 0..255");
  }
  return table;
}

// The list is built in ascending index order, 57 entries in all; the indices it leaves out, such
// as 48..223, may hold any colour.
std::vector<FixedEntry> magazineFixedEntries() {
  std::vector<FixedEntry> fixed;
  for (int i = 0; i < 16; ++i) {
    fixed.push_back(
        {i, Rgb6{kTextColours[i][0], kTextColours[i][1], kTextColours[i][2]}, "one of the 16 text colours"});
  }
  for (int i = 0; i < 16; ++i) {
    fixed.push_back({16 + i, Rgb6{kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]}, "part of the grey ramp 16..31"});
  }
  for (int i = 0; i < 16; ++i) {
    fixed.push_back({32 + i, Rgb6{kRedRamp[i], 0, 0}, "part of the red ramp 32..47"});
  }
  for (int i = kFirstBlack; i <= kLastBlack; ++i) {
    fixed.push_back({i, Rgb6{0, 0, 0}, "one of the blacks 224..231"});
  }
  fixed.push_back({kWhite, Rgb6{63, 63, 63}, "the white of entry 255"});
  return fixed;
}

// Expects a table from parsePaletteTable, whose lineOfEntry is filled in; in a default table the
// lines are 0.
std::vector<PaletteProblem> checkMagazineFixedEntries(const PaletteTable& table) {
  std::vector<PaletteProblem> problems;
  for (const FixedEntry& fixed : magazineFixedEntries()) {
    const auto at = static_cast<std::size_t>(fixed.index);
    const Rgb6& actual = table.entries[at];
    if (!(actual == fixed.colour)) {
      problems.push_back({table.lineOfEntry[at], "entry " + std::to_string(fixed.index) + " is " + describeRgb(actual) +
                                                     "; it must be " + describeRgb(fixed.colour) + ", " + fixed.role});
    }
  }
  return problems;
}

}  // namespace quill::tools
