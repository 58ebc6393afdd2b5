/*
 * Turns the text drawing of the font into row bytes and refuses it at the first fault with a
 * SourceError. parseDrawing walks the lines once, handing each header to checkHeader and each row
 * to parseRow, and fills a DrawnFont that holds the bytes together with the line each row came
 * from. The check functions then only read that DrawnFont, through rowOf and lineOf, so they can
 * point back into the text without parsing it again. They rely on a complete font, which is why
 * parsing must finish first.
 */
#include "core/BitmapFontText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <vector>

#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "host/Cp437.h"

namespace quill::tools {
namespace {

// Rows the articles' layout relies on, top row first.
struct FixedGlyph {
  // Also the index into the font: the rows of a code start at byte code * kFontRows.
  int code;
  std::array<std::uint8_t, kFontRows> rows;
};
// These rows must also satisfy the other checks, or no drawing could pass: 179, for instance, has
// 0x10 at top and bottom, as its "ss.." in kEdgeJoins demands. Two glyphs listed here are exempt
// from the distinctness check against each other.
constexpr FixedGlyph kFixedGlyphs[] = {
    {65, {0x00, 0x70, 0xC8, 0xF8, 0xC8, 0xC8}},   // A
    {97, {0x00, 0x00, 0x70, 0xC8, 0xC8, 0x78}},   // a
    {48, {0x00, 0x70, 0x98, 0xA8, 0xC8, 0x70}},   // 0
    {46, {0x00, 0x00, 0x00, 0x00, 0x30, 0x00}},   // full stop
    {196, {0x00, 0x00, 0x00, 0xFC, 0x00, 0x00}},  // horizontal box line
    {179, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},  // vertical box line
    {176, {0x54, 0xA8, 0x54, 0xA8, 0x54, 0xA8}},  // light shade
    {219, {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC}},  // full block
    {9, {0x00, 0x70, 0xC8, 0x98, 0x70, 0x00}},    // ring
};

// How each box-drawing and block glyph meets the edges of its cell, up, down, left, right:
// '.' not at all, 's' with the single line (column 3, row 3), 'd' with the double pair
// (columns 2 and 4, rows 2 and 4), '#' with any lit pixel (shades and blocks). Pieces that
// meet on these lines join up with their neighbours.
struct EdgeJoins {
  int code;
  const char* sides;
};
// Covers 176 to 223 without a gap. Each string needs exactly four characters, since checkEdgeJoins
// indexes it by side. For example, 198 "ss.d" meets top and bottom with the single line, leaves
// the left edge clear and meets the right edge with the double pair.
constexpr EdgeJoins kEdgeJoins[] = {
    {176, "####"}, {177, "####"}, {178, "####"}, {179, "ss.."}, {180, "sss."}, {181, "ssd."}, {182, "dds."},
    {183, ".ds."}, {184, ".sd."}, {185, "ddd."}, {186, "dd.."}, {187, ".dd."}, {188, "d.d."}, {189, "d.s."},
    {190, "s.d."}, {191, ".ss."}, {192, "s..s"}, {193, "s.ss"}, {194, ".sss"}, {195, "ss.s"}, {196, "..ss"},
    {197, "ssss"}, {198, "ss.d"}, {199, "dd.s"}, {200, "d..d"}, {201, ".d.d"}, {202, "d.dd"}, {203, ".ddd"},
    {204, "dd.d"}, {205, "..dd"}, {206, "dddd"}, {207, "s.dd"}, {208, "d.ss"}, {209, ".sdd"}, {210, ".dss"},
    {211, "d..s"}, {212, "s..d"}, {213, ".s.d"}, {214, ".d.s"}, {215, "ddss"}, {216, "ssdd"}, {217, "s.s."},
    {218, ".s.s"}, {219, "####"}, {220, ".###"}, {221, "###."}, {222, "##.#"}, {223, "#.##"},
};

// An edge's lit cells as a row byte: for the top and bottom edges the row itself, for the
// left and right edges bit (7 - r) for row r, so both read the same way.
constexpr std::uint8_t kSingleLine = 0x10;  // column 3 / row 3
constexpr std::uint8_t kDoubleLine = 0x28;  // columns 2 and 4 / rows 2 and 4

// Equals 0x80 >> 5, the rightmost column of the cell, which letters and digits leave clear as the
// gap to the next character.
constexpr std::uint8_t kColumn5 = 0x04;
constexpr std::uint8_t kBeyondTheCell = 0x03;  // bits 1 and 0

// The codes that must have no pixels; their headers and labels also leave out the character, which
// could not be seen.
bool isBlankCode(int code) { return code == 0 || code == ' ' || code == 0xFF; }

// The bound comes first so that std::isalnum is asked about ASCII codes only; the PC's accented
// letters above 127 are not held to the letter box.
bool isLetterOrDigit(int code) { return code < 128 && std::isalnum(code); }

bool mayDotRowZero(int code) { return code == 'i' || code == 'j'; }

// Upper-case digits padded to two, so 10 gives "0x0A". checkHeader compares the header's text with
// this exactly, so "0x0a" is refused.
std::string hexByte(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Shows the top six bits only, bit 7 first: 0x70 gives ".###..". It serves for a column from
// columnAsRowByte too, because the cell has as many rows as columns.
std::string pattern(std::uint8_t row) {
  std::string text;
  for (int column = 0; column < kFontColumns; ++column) {
    text += (row & (0x80 >> column)) ? '#' : '.';
  }
  return text;
}

std::string rowLabel(int code, int row) { return glyphLabel(code) + ", row " + std::to_string(row) + ": "; }

// Splits at runs of spaces and yields no empty words. The views point into the caller's text and
// must not outlive it. For the last word find returns npos, which std::min turns into the line's
// end.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  for (std::size_t start = line.find_first_not_of(' '); start != std::string_view::npos;
       start = line.find_first_not_of(' ', start)) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    result.push_back(line.substr(start, end - start));
    start = end;
  }
  return result;
}

bool isComment(std::string_view line) { return !line.empty() && line[0] == ';'; }

// "glyph 65 0x41 A  LATIN CAPITAL LETTER A" for the glyph of `code`; the blank codes have
// no character between the hex code and the name.
void checkHeader(std::string_view line, int lineNumber, int code) {
  const std::vector<std::string_view> parts = words(line);
  // At most three characters, all digits, so the std::stoi below can neither fail nor overflow.
  // Words are never empty, so there is at least one digit.
  const bool startsWithCode = parts.size() >= 2 && parts[0] == "glyph" && parts[1].size() <= 3 &&
                              parts[1].find_first_not_of("0123456789") == std::string_view::npos;
  if (!startsWithCode || std::stoi(std::string(parts[1])) != code) {
    throw SourceError(lineNumber, "expected the header of " + glyphLabel(code) + " (\"glyph " + std::to_string(code) +
                                      " " + hexByte(code) + " ...\")");
  }
  if (parts.size() < 3 || parts[2] != hexByte(code)) {
    throw SourceError(lineNumber,
                      glyphLabel(code) + ": its hex code " + hexByte(code) + " must follow the decimal one");
  }
  // Word index where the name begins: after "glyph", the two codes and, unless the code is blank,
  // the character.
  const std::size_t nameAt = isBlankCode(code) ? 3 : 4;
  if (!isBlankCode(code) && (parts.size() < 4 || parts[3] != pcScreenToUtf8(std::string(1, static_cast<char>(code))))) {
    throw SourceError(lineNumber, glyphLabel(code) +
                                      ": the header must show the character after "
                                      "the codes");
  }
  // Only the presence of a name is required; its wording is not compared with anything.
  if (parts.size() <= nameAt) {
    throw SourceError(lineNumber, glyphLabel(code) + ": the header must name the character");
  }
}

// Turns one drawn row into its byte, leftmost character in bit 7: ".###.." gives 0x40 + 0x20 +
// 0x10 = 0x70. Anything but '#' and '.' is refused, so a comment or an empty line cannot stand
// between a glyph's rows.
std::uint8_t parseRow(std::string_view line, int lineNumber, int code, int row) {
  // Up to eight characters pass here, the width of a byte, so that a pixel drawn in column 6 or 7
  // gets its own message below. The exact width is tested last.
  if (line.empty() || line.size() > 8 || line.find_first_not_of("#.") != std::string_view::npos) {
    throw SourceError(lineNumber, rowLabel(code, row) + "expected six characters of '#' and '.'");
  }
  std::uint8_t bits = 0;
  for (std::size_t column = 0; column < line.size(); ++column) {
    if (line[column] == '#') {
      bits |= static_cast<std::uint8_t>(0x80 >> column);
    }
  }
  if (bits & kBeyondTheCell) {
    // Bits 1 and 0 come from columns 6 and 7, so a search from column 6 is sure to find the
    // offending '#'.
    throw SourceError(lineNumber, rowLabel(code, row) + "a pixel in column " +
                                      std::to_string(line.find('#', kFontColumns)) +
                                      " sets bit 1 or 0; the cell is six columns wide");
  }
  if (line.size() != kFontColumns) {
    throw SourceError(lineNumber, rowLabel(code, row) + "expected six characters of '#' and '.'");
  }
  return bits;
}

// Expects the glyphs in code order, so the loop counter, not the header, decides where the bytes
// go; checkHeader makes sure the two agree. Comments and empty lines are skipped only before a
// header and after the last glyph.
DrawnFont parseDrawing(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  DrawnFont font;
  std::size_t at = 0;
  for (int code = 0; code < kFontGlyphs; ++code) {
    while (at < lines.size() && (lines[at].empty() || isComment(lines[at]))) {
      ++at;
    }
    if (at == lines.size()) {
      throw SourceError(static_cast<int>(lines.size()), glyphLabel(code) + " is missing: the drawing ends before it");
    }
    checkHeader(lines[at], static_cast<int>(at) + 1, code);
    for (int row = 0; row < kFontRows; ++row) {
      ++at;
      const int lineNumber = static_cast<int>(at) + 1;
      // Past the end of the text an empty line stands in, which parseRow refuses, so a glyph cut
      // off at the end is reported at its first absent row.
      const std::string_view line = at < lines.size() ? lines[at] : std::string_view{};
      // Six bytes per glyph, top row first: row 2 of glyph 65 is at 65 * 6 + 2 = 392.
      const auto index = static_cast<std::size_t>(code * kFontRows + row);
      font.bytes[index] = parseRow(line, lineNumber, code, row);
      font.lineOfRow[index] = lineNumber;
    }
    ++at;
  }
  // Whatever remains must be empty or a comment, so an extra glyph is refused rather than dropped.
  for (; at < lines.size(); ++at) {
    if (!lines[at].empty() && !isComment(lines[at])) {
      throw SourceError(static_cast<int>(at) + 1, "nothing may follow glyph 255");
    }
  }
  return font;
}

std::uint8_t rowOf(const DrawnFont& font, int code, int row) {
  return font.bytes[static_cast<std::size_t>(code * kFontRows + row)];
}

int lineOf(const DrawnFont& font, int code, int row) {
  return font.lineOfRow[static_cast<std::size_t>(code * kFontRows + row)];
}

// Checks both directions: a blank code with any pixel is reported at that row, and any other code
// without a single pixel at its header.
void checkBlank(const DrawnFont& font, int code) {
  bool blank = true;
  for (int row = 0; row < kFontRows; ++row) {
    const std::uint8_t bits = rowOf(font, code, row);
    if (bits != 0 && isBlankCode(code)) {
      throw SourceError(lineOf(font, code, row),
                        rowLabel(code, row) + "must be blank, like every row of 0, 32 and 255");
    }
    blank = blank && bits == 0;
  }
  if (blank && !isBlankCode(code)) {
    // The rows follow their header directly, so the line before row 0 is the header.
    throw SourceError(lineOf(font, code, 0) - 1, glyphLabel(code) + ": blank, but only 0, 32 and 255 may be");
  }
}

// Keeps row 0 and column 5 clear, which leaves space between neighbouring letters and between
// lines of text. Codes other than ASCII letters and digits pass untested.
void checkLetterBox(const DrawnFont& font, int code) {
  if (!isLetterOrDigit(code)) {
    return;
  }
  for (int row = 0; row < kFontRows; ++row) {
    const std::uint8_t bits = rowOf(font, code, row);
    if (row == 0 && bits != 0 && !mayDotRowZero(code)) {
      throw SourceError(lineOf(font, code, row), rowLabel(code, row) + "set, but letters and digits keep to rows 1..5");
    }
    if (bits & kColumn5) {
      throw SourceError(lineOf(font, code, row),
                        rowLabel(code, row) + "column 5 set, but letters and digits keep to columns 0..4");
    }
  }
}

// Compares whole bytes, so a pixel too many is refused just like one missing.
void checkFixedRows(const DrawnFont& font) {
  for (const FixedGlyph& fixed : kFixedGlyphs) {
    for (int row = 0; row < kFontRows; ++row) {
      const std::uint8_t expected = fixed.rows[static_cast<std::size_t>(row)];
      const std::uint8_t actual = rowOf(font, fixed.code, row);
      if (actual != expected) {
        throw SourceError(lineOf(font, fixed.code, row), rowLabel(fixed.code, row) + pattern(actual) + " (" +
                                                             hexByte(actual) + "), but the row is fixed as " +
                                                             pattern(expected) + " (" + hexByte(expected) + ")");
      }
    }
  }
}

// Packs a column from the top down, row 0 in bit 7, so that edgeMatches and pattern can treat it
// as a row. Glyph 196 has 0xFC in row 3 alone, so its left column reads 0x80 >> 3 = 0x10, which is
// kSingleLine.
std::uint8_t columnAsRowByte(const DrawnFont& font, int code, int column) {
  std::uint8_t bits = 0;
  for (int row = 0; row < kFontRows; ++row) {
    if (rowOf(font, code, row) & (0x80 >> column)) {
      bits |= static_cast<std::uint8_t>(0x80 >> row);
    }
  }
  return bits;
}

// The line joins demand the exact byte, so a stray pixel beside the line fails as well; '#'
// accepts any pixel, and '.' falls to the default and demands a clear edge.
bool edgeMatches(char join, std::uint8_t edge) {
  switch (join) {
    case 's': return edge == kSingleLine;
    case 'd': return edge == kDoubleLine;
    case '#': return edge != 0;
    default: return edge == 0;
  }
}

// Words the demand that edgeMatches tests, so the two switches must change together. acrossColumns
// is true for the top and bottom edges, where the position along the edge is a column.
std::string edgeRule(char join, bool acrossColumns) {
  switch (join) {
    case 's':
      return std::string("lit at the single line only (") + (acrossColumns ? "column 3" : "row 3") +
             "), where the neighbouring piece joins";
    case 'd':
      return std::string("lit at the double lines only (") + (acrossColumns ? "columns 2 and 4" : "rows 2 and 4") +
             "), where the neighbouring piece joins";
    case '#': return "lit: the block joins its neighbour on that side";
    default: return "clear: the piece does not join on that side";
  }
}

// The cell's edges in the order of EdgeJoins::sides.
struct CellEdge {
  const char* name;
  bool isRow;  // a row of the cell (top, bottom), else a column (left, right)
  int index;
};
constexpr CellEdge kCellEdges[] = {
    {"top", true, 0}, {"bottom", true, kFontRows - 1}, {"left", false, 0}, {"right", false, kFontColumns - 1}};

void checkEdgeJoins(const DrawnFont& font) {
  for (const EdgeJoins& joins : kEdgeJoins) {
    const int code = joins.code;
    for (int side = 0; side < 4; ++side) {
      const CellEdge& edge = kCellEdges[side];
      const char join = joins.sides[side];
      const std::uint8_t bits = edge.isRow ? rowOf(font, code, edge.index) : columnAsRowByte(font, code, edge.index);
      if (edgeMatches(join, bits)) {
        continue;
      }
      const std::string where = (edge.isRow ? "row " : "column ") + std::to_string(edge.index);
      // A top or bottom edge is reported at its own row; a left or right edge spans all six rows,
      // so the glyph's first row stands for it.
      throw SourceError(lineOf(font, code, edge.isRow ? edge.index : 0),
                        glyphLabel(code) + ", " + where + ": the " + edge.name + " edge reads " + pattern(bits) +
                            (edge.isRow ? "" : " (top to bottom)") + ", but must be " + edgeRule(join, edge.isRow));
    }
  }
}

// Glyphs a reader must tell apart at a glance, and the fewest of the 36 pixels in which any
// two of a set must differ.
struct DistinctSet {
  const char* what;
  const char* codes;
  int minimumPixels;
};
// The order of the characters matters: when neither glyph of a pair is fixed, checkDistinctPair
// blames the later one.
constexpr DistinctSet kDistinctSets[] = {
    {"letters and digits", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 3},
    {"punctuation marks", ".,;:'\"!?-()", 2},
};

bool isFixedGlyph(int code) {
  return std::any_of(std::begin(kFixedGlyphs), std::end(kFixedGlyphs),
                     [code](const FixedGlyph& fixed) { return fixed.code == code; });
}

// Counts the pixels set in one glyph but not in the other. XOR leaves the differing bits, and bits
// &= bits - 1 clears the lowest one each time round: 0xC8 against 0x70 leaves 0xB8, four pixels.
int pixelsApart(const DrawnFont& font, int first, int second) {
  int pixels = 0;
  for (int row = 0; row < kFontRows; ++row) {
    const auto differing = static_cast<unsigned>(rowOf(font, first, row) ^ rowOf(font, second, row));
    for (unsigned bits = differing; bits != 0; bits &= bits - 1) {
      ++pixels;
    }
  }
  return pixels;
}

// A letter may look like its own capital (c and C differ in size only), and the glyphs the
// layout fixes are as they must be.
bool mayLookAlike(int first, int second) {
  const bool sameLetter = std::isalpha(first) && std::tolower(first) == std::tolower(second);
  return sameLetter || (isFixedGlyph(first) && isFixedGlyph(second));
}

void checkDistinctPair(const DrawnFont& font, const DistinctSet& set, int first, int second) {
  const int pixels = pixelsApart(font, first, second);
  if (pixels >= set.minimumPixels || mayLookAlike(first, second)) {
    return;
  }
  // The fault is reported at the glyph to redraw: the one the layout leaves free, else the
  // later one in the set (of a letter and a digit, the digit).
  const bool redrawFirst = isFixedGlyph(second) && !isFixedGlyph(first);
  const int redraw = redrawFirst ? first : second;
  const int other = redrawFirst ? second : first;
  throw SourceError(lineOf(font, redraw, 0) - 1, glyphLabel(redraw) + " and " + glyphLabel(other) + " differ in " +
                                                     std::to_string(pixels) + (pixels == 1 ? " pixel" : " pixels") +
                                                     " of 36, but " + set.what + " must differ in at least " +
                                                     std::to_string(set.minimumPixels) + " to be told apart");
}

void checkDistinctGlyphs(const DrawnFont& font) {
  for (const DistinctSet& set : kDistinctSets) {
    const std::string_view codes = set.codes;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // Starting at i + 1 compares each pair once and never a glyph with itself, which would
      // differ in 0 pixels.
      for (std::size_t j = i + 1; j < codes.size(); ++j) {
        checkDistinctPair(font, set, static_cast<unsigned char>(codes[i]), static_cast<unsigned char>(codes[j]));
      }
    }
  }
}

}  // namespace

std::string glyphLabel(int code) {
  std::string label = "glyph " + std::to_string(code);
  if (!isBlankCode(code)) {
    label += " '" + pcScreenToUtf8(std::string(1, static_cast<char>(code))) + "'";
  }
  return label;
}

// The order of the checks decides which fault is reported, so it need not be the first in the
// text: a wrong fixed row or box edge comes before a blank glyph with a lower code. The pairs come
// last, once each glyph has passed on its own.
DrawnFont readBitmapFontText(std::string_view text) {
  const DrawnFont font = parseDrawing(text);
  checkFixedRows(font);
  checkEdgeJoins(font);
  for (int code = 0; code < kFontGlyphs; ++code) {
    checkBlank(font, code);
    checkLetterBox(font, code);
  }
  checkDistinctGlyphs(font);
  return font;
}

}  // namespace quill::tools
