// The 6x6 font of the graphic articles as compiled into the program, and the reading and
// checking of its text drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "content/IssueContent.h"
#include "core/BitmapFontText.h"
#include "core/SourceError.h"
#include "host/Cp437.h"

namespace quill {
namespace {

using tools::SourceError;

// The table holds the glyphs one after another, six bytes each, top row first: row 3 of glyph 65
// is byte 65 * 6 + 3 = 393. In a byte the highest bit is the leftmost column.
std::uint8_t fontRow(int code, int row) {
  return content::bitmapFont[static_cast<std::size_t>(code * kGlyphRows + row)];
}

bool isBlank(int code) {
  for (int row = 0; row < kGlyphRows; ++row) {
    if (fontRow(code, row) != 0) {
      return false;
    }
  }
  return true;
}

// Each byte is one row, top first, with column 0 in bit 7: 0xF8 lights columns 0 to 4 and 0xFC all
// six, which is how glyph 196 reaches both edges of its cell.
TEST(ContentBitmapFont, FixedGlyphsHaveTheRowsTheArticlesRelyOn) {
  const struct {
    int code;
    std::uint8_t rows[kGlyphRows];
  } fixed[] = {
      {65, {0x00, 0x70, 0xC8, 0xF8, 0xC8, 0xC8}},  {97, {0x00, 0x00, 0x70, 0xC8, 0xC8, 0x78}},
      {48, {0x00, 0x70, 0x98, 0xA8, 0xC8, 0x70}},  {46, {0x00, 0x00, 0x00, 0x00, 0x30, 0x00}},
      {196, {0x00, 0x00, 0x00, 0xFC, 0x00, 0x00}}, {179, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10}},
      {176, {0x54, 0xA8, 0x54, 0xA8, 0x54, 0xA8}}, {219, {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC}},
      {9, {0x00, 0x70, 0xC8, 0x98, 0x70, 0x00}},
  };
  for (const auto& glyph : fixed) {
    for (int row = 0; row < kGlyphRows; ++row) {
      EXPECT_EQ(fontRow(glyph.code, row), glyph.rows[row]) << "glyph " << glyph.code << " row " << row;
    }
  }
}

TEST(ContentBitmapFont, EveryGlyphKeepsToItsSixColumnsAndOnlyThreeAreBlank) {
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < kGlyphRows; ++row) {
      // Six columns use bits 7 down to 2, so the two lowest bits must stay clear.
      EXPECT_EQ(fontRow(code, row) & 0x03, 0) << "glyph " << code << " row " << row;
    }
    const bool mayBeBlank = code == 0 || code == 32 || code == 255;
    // Tested in both directions: the three codes must be blank, and a glyph that was forgotten and
    // left blank fails.
    EXPECT_EQ(isBlank(code), mayBeBlank) << "glyph " << code;
  }
}

// Letters and digits leave a gap column on the right and a gap row on top, so that text
// never touches the next character or the line above; i and j dot row 0.
TEST(ContentBitmapFont, LettersAndDigitsKeepToColumnsZeroToFourAndRowsOneToFive) {
  // Only codes below 128 are tried, so accented letters are not held to this rule.
  for (int code = 0; code < 128; ++code) {
    if (!std::isalnum(code)) {
      continue;
    }
    for (int row = 0; row < kGlyphRows; ++row) {
      // 0x04 is column 5, the last of the cell, which serves as the gap to the next character.
      EXPECT_EQ(fontRow(code, row) & 0x04, 0) << "glyph " << code << " row " << row;
    }
    const bool dotted = code == 'i' || code == 'j';
    // This also fails if i or j has lost its dot, as those two must have something in row 0.
    EXPECT_EQ(fontRow(code, 0) != 0, dotted) << "glyph " << code << " row 0";
  }
}

// Lines of PC bytes drawn with their cells edge to edge, inside a one-pixel clear border.
struct Bitmap {
  int width = 0;
  int height = 0;
  // Stored row by row with the border included, so its size is width * height.
  std::vector<bool> lit;
  bool at(int x, int y) const { return lit[static_cast<std::size_t>(y * width + x)]; }
};

Bitmap drawCellsEdgeToEdge(const std::vector<std::string>& lines) {
  Bitmap bitmap;
  // The first line sets the width, so there must be one and no other may be longer. Five cells
  // give 5 * 6 + 2 = 32 pixels.
  bitmap.width = static_cast<int>(lines.front().size()) * kGlyphColumns + 2;
  bitmap.height = static_cast<int>(lines.size()) * kGlyphRows + 2;
  bitmap.lit.assign(static_cast<std::size_t>(bitmap.width * bitmap.height), false);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    for (std::size_t cell = 0; cell < lines[line].size(); ++cell) {
      // Box pieces have codes above 127, which are negative where char is signed; the cast keeps
      // the table index in 0..255.
      const auto code = static_cast<std::uint8_t>(lines[line][cell]);
      for (int row = 0; row < kGlyphRows; ++row) {
        for (int column = 0; column < kGlyphColumns; ++column) {
          if (fontRow(code, row) & (0x80 >> column)) {
            // The added 1 steps over the border. The clear border runs all the way round, so
            // everything outside a closed box is joined into one area.
            const int x = 1 + static_cast<int>(cell) * kGlyphColumns + column;
            const int y = 1 + static_cast<int>(line) * kGlyphRows + row;
            bitmap.lit[static_cast<std::size_t>(y * bitmap.width + x)] = true;
          }
        }
      }
    }
  }
  return bitmap;
}

// The clear areas, counted as the pieces of background that touch along an edge.
int clearAreas(const Bitmap& bitmap) {
  // A flood fill: every clear pixel not yet reached starts a new area, and the whole of that area
  // is marked before the scan goes on.
  std::vector<bool> seen(bitmap.lit.size(), false);
  int areas = 0;
  for (int start = 0; start < bitmap.width * bitmap.height; ++start) {
    if (bitmap.lit[static_cast<std::size_t>(start)] || seen[static_cast<std::size_t>(start)]) {
      continue;
    }
    ++areas;
    std::vector<int> pending = {start};
    seen[static_cast<std::size_t>(start)] = true;
    while (!pending.empty()) {
      const int at = pending.back();
      pending.pop_back();
      const int x = at % bitmap.width;
      const int y = at / bitmap.width;
      // Diagonal neighbours are left out, so two lit pixels that touch only at a corner still keep
      // the areas on either side apart.
      const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& [nx, ny] : neighbours) {
        // This has to come before the index is worked out: x = -1 would otherwise land on the last
        // pixel of the row above.
        if (nx < 0 || ny < 0 || nx >= bitmap.width || ny >= bitmap.height) {
          continue;
        }
        const auto next = static_cast<std::size_t>(ny * bitmap.width + nx);
        if (!bitmap.lit[next] && !seen[next]) {
          // Marked when it is put on the list and not when taken off, so no pixel is listed twice.
          seen[next] = true;
          pending.push_back(ny * bitmap.width + nx);
        }
      }
    }
  }
  return areas;
}

// Turns the drawings below, written in UTF-8 to be readable, into one PC byte per character, so
// that each byte is one cell.
std::vector<std::string> pcLines(const std::vector<std::string>& utf8Lines) {
  std::vector<std::string> lines;
  for (const std::string& line : utf8Lines) {
    std::string bytes;
    for (std::size_t at = 0; at < line.size();) {
      // The box pieces are all three-byte UTF-8 sequences; spaces are one byte.
      const auto lead = static_cast<unsigned char>(line[at]);
      char32_t codePoint = lead;
      std::size_t length = 1;
      if (lead >= 0xE0) {
        // The three bytes carry 4, 6 and 6 bits. For E2 94 80 this gives 0x2000 + 0x500 + 0 =
        // 0x2500, the single horizontal line.
        codePoint = ((lead & 0x0Fu) << 12) | ((line[at + 1] & 0x3Fu) << 6) | (line[at + 2] & 0x3Fu);
        length = 3;
      }
      bytes += static_cast<char>(*unicodeToPc(codePoint));
      at += length;
    }
    lines.push_back(bytes);
  }
  return lines;
}

// A box drawn from the pieces closes every cell: a piece that misses the centre line or
// stops short of an edge lets two clear areas run into one.
TEST(ContentBitmapFont, BoxPiecesJoinIntoClosedBoxes) {
  // Where single lines cross double ones there are nine areas: the outside, the four cells and
  // four channels. The double lines at the two outer sides have one channel each, and the middle
  // one has two because the single line crosses it.
  const struct {
    const char* what;
    std::vector<std::string> lines;
    int areas;  // outside, the four cells, and for double lines the channel between them
  } boxes[] = {
      {"single lines", {"┌─┬─┐", "│ │ │", "├─┼─┤", "│ │ │", "└─┴─┘"}, 5},
      {"double lines", {"╔═╦═╗", "║ ║ ║", "╠═╬═╣", "║ ║ ║", "╚═╩═╝"}, 6},
      {"single down, double across", {"╒═╤═╕", "│ │ │", "╞═╪═╡", "│ │ │", "╘═╧═╛"}, 9},
      {"double down, single across", {"╓─╥─╖", "║ ║ ║", "╟─╫─╢", "║ ║ ║", "╙─╨─╜"}, 9},
  };
  for (const auto& box : boxes) {
    EXPECT_EQ(clearAreas(drawCellsEdgeToEdge(pcLines(box.lines))), box.areas) << box.what;
  }
}

// The compiled font written back as a drawing in the source layout: block `code` has its
// header on line 8 * code + 1 and its row r on line 8 * code + 2 + r.
int headerLine(int code) { return 8 * code + 1; }
int rowLine(int code, int row) { return headerLine(code) + 1 + row; }

std::string header(int code) {
  // The high and the low four bits each pick one digit, so 77 becomes 0x4D.
  const std::string hex = "0x" + std::string(1, "0123456789ABCDEF"[code >> 4]) + "0123456789ABCDEF"[code & 15];
  // The three blank glyphs have nothing to show, so their headers go without a character.
  if (code == 0 || code == 32 || code == 255) {
    return "glyph " + std::to_string(code) + " " + hex + "  BLANK";
  }
  return "glyph " + std::to_string(code) + " " + hex + " " + pcScreenToUtf8(std::string(1, static_cast<char>(code))) +
         "  SOME NAME";
}

std::string rowText(std::uint8_t bits) {
  std::string text;
  for (int column = 0; column < kGlyphColumns; ++column) {
    text += (bits & (0x80 >> column)) ? '#' : '.';
  }
  return text;
}

// The header, six rows and an empty line make the eight lines per glyph that headerLine and
// rowLine count on; a change here must be made there as well.
std::vector<std::string> drawingLines() {
  std::vector<std::string> lines;
  for (int code = 0; code < 256; ++code) {
    lines.push_back(header(code));
    for (int row = 0; row < kGlyphRows; ++row) {
      lines.push_back(rowText(fontRow(code, row)));
    }
    lines.push_back("");
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // Every line gets its newline, the last one too, so text added after the drawing starts on a
    // line of its own.
    text += line + "\n";
  }
  return text;
}

// The drawing with line `line` (counted from 1) replaced.
std::string withLine(int line, const std::string& replacement) {
  std::vector<std::string> lines = drawingLines();
  // Lines are counted from 1, as in the messages, and the vector from 0.
  lines[static_cast<std::size_t>(line - 1)] = replacement;
  return joined(lines);
}

// The drawing with the glyph of `code` redrawn as `rows`, top row first.
std::string withGlyph(int code, const std::vector<std::string>& rows) {
  // The header and the rest of the block stay as they are, so only the drawing itself can be at
  // fault. `rows` must have an entry for every row.
  std::vector<std::string> lines = drawingLines();
  for (int row = 0; row < kGlyphRows; ++row) {
    lines[static_cast<std::size_t>(rowLine(code, row) - 1)] = rows[static_cast<std::size_t>(row)];
  }
  return joined(lines);
}

std::vector<std::string> glyphRows(int code) {
  std::vector<std::string> rows;
  for (int row = 0; row < kGlyphRows; ++row) {
    rows.push_back(rowText(fontRow(code, row)));
  }
  return rows;
}

TEST(BitmapFontText, ReadsTheDrawingBackIntoTheCompiledTable) {
  const tools::DrawnFont font = tools::readBitmapFontText("; a comment line\n\n" + joined(drawingLines()));
  EXPECT_TRUE(std::equal(font.bytes.begin(), font.bytes.end(), content::bitmapFont.begin()));
  EXPECT_EQ(font.lineOfRow[65 * kGlyphRows + 3], rowLine(65, 3) + 2);
}

// Small capitals are a letter's own business; the glyphs apart from it still differ.
TEST(BitmapFontText, AcceptsALetterDrawnLikeItsOwnCapital) {
  // The same glyph under two codes would otherwise break the rule that letters differ; a letter
  // and its own capital are exempt.
  const tools::DrawnFont font = tools::readBitmapFontText(withGlyph('c', glyphRows('C')));
  EXPECT_EQ(font.bytes[static_cast<std::size_t>('c' * kGlyphRows + 1)], fontRow('C', 1));
}

TEST(BitmapFontText, StopsAtTheFirstFaultNamingTheGlyphRowAndLine) {
  std::vector<std::string> withoutGlyph100 = drawingLines();
  withoutGlyph100.erase(withoutGlyph100.begin() + 8 * 100, withoutGlyph100.begin() + 8 * 101);
  std::vector<std::string> endingAfter200 = drawingLines();
  // Keeps blocks 0 to 200, which is 1608 lines. Glyph 201 is then reported as missing on the last
  // line there is.
  endingAfter200.resize(8 * 201);
  // Each case spoils one thing in a drawing that is otherwise accepted. A fault in a left or right
  // edge is reported at row 0 of its glyph, even if another row was changed, because that edge is
  // read as a whole from top to bottom. When two glyphs are too alike, the line is that of the
  // glyph named first in the message, which need not be the redrawn one: h is redrawn, but n is
  // reported.
  const struct {
    const char* what;
    std::string text;
    int line;
    std::string messagePart;
  } cases[] = {
      {"a fixed row changed", withLine(rowLine(65, 3), "####.."), rowLine(65, 3),
       "glyph 65 'A', row 3: ####.. (0xF0), but the row is fixed as #####. (0xF8)"},
      {"a pixel beyond the sixth column", withLine(rowLine(66, 2), "##..#.#"), rowLine(66, 2),
       "glyph 66 'B', row 2: a pixel in column 6 sets bit 1 or 0"},
      {"a row of five cells", withLine(rowLine(40, 1), "..##."), rowLine(40, 1),
       "glyph 40 '(', row 1: expected six characters"},
      {"a cell that is neither # nor .", withLine(rowLine(40, 1), "..#o.."), rowLine(40, 1),
       "expected six characters of '#' and '.'"},
      {"a glyph left blank", joined([] {
         std::vector<std::string> lines = drawingLines();
         // All six rows are cleared under an unchanged header, so the fault belongs to the glyph
         // as a whole and is reported at its header line.
         for (int row = 0; row < kGlyphRows; ++row) {
           lines[static_cast<std::size_t>(rowLine(33, row) - 1)] = "......";
         }
         return lines;
       }()),
       headerLine(33), "glyph 33 '!': blank, but only 0, 32 and 255 may be"},
      {"a lit pixel in the no-break space", withLine(rowLine(255, 4), "..#..."), rowLine(255, 4),
       "glyph 255, row 4: must be blank"},
      {"a letter in column 5", withLine(rowLine(98, 3), "##..##"), rowLine(98, 3),
       "glyph 98 'b', row 3: column 5 set, but letters and digits keep to columns 0..4"},
      {"a digit in row 0", withLine(rowLine(55, 0), "#####."), rowLine(55, 0),
       "glyph 55 '7', row 0: set, but letters and digits keep to rows 1..5"},
      {"a box arm short of its edge", withLine(rowLine(180, 3), ".####."), rowLine(180, 0),
       "glyph 180 '┤', column 0: the left edge reads ...... (top to bottom), but must be lit "
       "at the single line only (row 3)"},
      {"a double line off its columns", withLine(rowLine(186, 0), ".#..#."), rowLine(186, 0),
       "glyph 186 '║', row 0: the top edge reads .#..#., but must be lit at the double lines "
       "only (columns 2 and 4)"},
      {"a corner running past its edge", withLine(rowLine(191, 3), "######"), rowLine(191, 0),
       "glyph 191 '┐', column 5: the right edge reads ...#.. (top to bottom), but must be clear"},
      {"a glyph missing", joined(withoutGlyph100), headerLine(100),
       "expected the header of glyph 100 'd' (\"glyph 100 0x64 ...\")"},
      {"a wrong hex code", withLine(headerLine(77), "glyph 77 0x4E M  M"), headerLine(77),
       "glyph 77 'M': its hex code 0x4D must follow"},
      {"a wrong character", withLine(headerLine(130), "glyph 130 0x82 e  E ACUTE"), headerLine(130),
       "glyph 130 'é': the header must show the character"},
      {"a header without a name", withLine(headerLine(200), "glyph 200 0xC8 ╚"), headerLine(200),
       "the header must name the character"},
      {"the drawing ending early", joined(endingAfter200), 8 * 201, "glyph 201 '╔' is missing"},
      {"text after the last glyph", joined(drawingLines()) + "glyph 256 0x100 ?\n", 8 * 256 + 1,
       "nothing may follow glyph 255"},
      // An o one pixel from the fixed a: "painters" reads "pointers".
      {"o a pixel from a", withGlyph('o', {"......", "......", ".###..", "##..#.", "##..#.", ".###.."}),
       headerLine('o'),
       "glyph 111 'o' and glyph 97 'a' differ in 1 pixel of 36, but letters and digits must "
       "differ in at least 3"},
      {"h two pixels from n, the later one named",
       withGlyph('h', {"......", "##....", "####..", "##..#.", "##..#.", "##..#."}), headerLine('n'),
       "glyph 110 'n' and glyph 104 'h' differ in 2 pixels"},
      {"a digit drawn as a letter", withGlyph('5', glyphRows('S')), headerLine('5'),
       "glyph 53 '5' and glyph 83 'S' differ in 0 pixels"},
      // The full stop is fixed, so the comma is the one to redraw.
      {"a comma a pixel from the full stop",
       withGlyph(',', {"......", "......", "......", "......", "..##..", "..#..."}), headerLine(','),
       "glyph 44 ',' and glyph 46 '.' differ in 1 pixel of 36, but punctuation marks must differ "
       "in at least 2"},
  };
  for (const auto& c : cases) {
    try {
      tools::readBitmapFontText(c.text);
      // Reached only if the reader took the faulty drawing without throwing.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SourceError& error) {
      // The line must be exact, while the message need only contain the given part, so several
      // cases quote just its beginning.
      EXPECT_EQ(error.line(), c.line) << c.what;
      EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace quill
