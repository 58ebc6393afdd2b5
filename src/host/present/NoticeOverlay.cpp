#include "host/present/NoticeOverlay.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/RomFont.h"

namespace quill {
namespace {

constexpr int kGlyphSize = 8;
constexpr int kMargin = 4;  // around the box, and inside it around the text
constexpr std::uint32_t kBoxColour = 0x101018;
constexpr std::uint32_t kTextColour = 0xF0F0C8;
// Each glyph is drawn this many times larger in a text-mode picture (720x400), so that the
// notice is as large on the screen in either mode.
constexpr int kTextModeWidth = 720;

// The text in lines of at most `columns` characters, broken at spaces where it can.
std::vector<std::string> wrapped(std::string_view text, std::size_t columns) {
  std::string ascii;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ascii += static_cast<char>(byte);
    } else if ((byte & 0xC0) == 0xC0) {
      ascii += '?';  // one mark for a whole UTF-8 sequence
    }
  }
  std::vector<std::string> lines;
  while (ascii.size() > columns) {
    std::size_t cut = ascii.rfind(' ', columns);
    if (cut == std::string::npos || cut == 0) cut = columns;
    lines.push_back(ascii.substr(0, cut));
    ascii.erase(0, ascii[cut] == ' ' ? cut + 1 : cut);
  }
  lines.push_back(ascii);
  return lines;
}

void fill(RgbImage& picture, PixelRect rect, std::uint32_t colour) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    std::fill_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width + rect.x, rect.width, colour);
  }
}

void drawGlyph(RgbImage& picture, int x, int y, unsigned char ch, int scale) {
  for (int row = 0; row < kGlyphSize * scale; ++row) {
    const std::uint8_t bits =
        romFont8x8[static_cast<std::size_t>(ch) * kGlyphSize + static_cast<std::size_t>(row / scale)];
    for (int column = 0; column < kGlyphSize * scale; ++column) {
      if (bits & (0x80 >> (column / scale))) {
        picture.pixels[static_cast<std::size_t>(y + row) * picture.width + x + column] = kTextColour;
      }
    }
  }
}

}  // namespace

PixelRect drawNotice(RgbImage& picture, std::string_view notice) {
  const int scale = picture.width >= kTextModeWidth ? 2 : 1;
  const int glyph = kGlyphSize * scale;
  const int margin = kMargin * scale;
  const int columns = (picture.width - 4 * margin) / glyph;
  if (columns <= 0 || notice.empty()) return {};
  const std::vector<std::string> lines = wrapped(notice, static_cast<std::size_t>(columns));
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  PixelRect box{margin, margin, static_cast<int>(longest) * glyph + 2 * margin,
                static_cast<int>(lines.size()) * glyph + 2 * margin};
  box.height = std::min(box.height, picture.height - 2 * margin);
  fill(picture, box, kBoxColour);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const int y = box.y + margin + static_cast<int>(line) * glyph;
    if (y + glyph > box.y + box.height) break;
    for (std::size_t i = 0; i < lines[line].size(); ++i) {
      drawGlyph(picture, box.x + margin + static_cast<int>(i) * glyph, y, static_cast<unsigned char>(lines[line][i]),
                scale);
    }
  }
  return box;
}

}  // namespace quill
