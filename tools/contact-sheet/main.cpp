// quill_contact_sheet: one picture of the issue made of the runner's snaps,
// each shown at the screen's 4:3 shape and labelled.
//
//   quill_contact_sheet --out SHEET.png [--columns N] LABEL=SNAP.png ...
//
// A snap of either kind (mode 13h, 320x200 indexed; text mode, 720x400 RGB)
// fills a 480x360 tile: enlarged by nearest pixels where the tile is larger,
// averaged where it is smaller, so that the pictures stay as the renderer drew
// them.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/snapshot/Png.h"
#include "picture/drawing/PixelFont.h"

namespace {

// A tile is 480 by 360, which is 4:3, so snaps of 320x200 and 720x400 are both stretched to the
// same shape whatever their own pixel ratio.
constexpr int kTileWidth = 480;
constexpr int kTileHeight = 360;
constexpr int kLabelHeight = 28;
constexpr int kGap = 12;
constexpr int kLabelScale = 2;
constexpr std::uint32_t kBackground = 0x202028;
constexpr std::uint32_t kLabelColour = 0xF0E0A0;

struct Entry {
  std::string label;
  std::string path;
};

// The colour of tile pixel (tx, ty) from the picture.
std::uint32_t tilePixel(const quill::RgbImage& picture, int tx, int ty) {
  // The half-open box [x0, x1) by [y0, y1) is the part of the picture this tile pixel covers. At
  // width 720, tx = 1 covers columns 1 and 2 and gives their mean. At width 320, tx = 3 gives x0 =
  // 2 and a computed end of 2, which max raises to 3, so one column is copied. Without max the box
  // would be empty and the division by n below would be by zero.
  const int x0 = tx * picture.width / kTileWidth, x1 = std::max(x0 + 1, (tx + 1) * picture.width / kTileWidth);
  const int y0 = ty * picture.height / kTileHeight, y1 = std::max(y0 + 1, (ty + 1) * picture.height / kTileHeight);
  std::uint32_t r = 0, g = 0, b = 0, n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      r += p >> 16 & 0xFF;
      g += p >> 8 & 0xFF;
      b += p & 0xFF;
      ++n;
    }
  }
  return (r / n) << 16 | (g / n) << 8 | (b / n);
}

// Sets only the dots of the glyphs, so the background shows between them. Dots past the sheet's
// right or bottom edge are dropped; without the check on x they would land at the start of the
// next row. There is no check on the left and top edges, so left and top must not be negative.
void drawLabel(quill::RgbImage& sheet, int left, int top, const std::string& label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    for (int row = 0; row < quill::pictureart::kGlyphHeight; ++row) {
      for (int column = 0; column < quill::pictureart::kGlyphWidth; ++column) {
        if (!quill::pictureart::glyphDot(label[i], column, row)) continue;
        for (int dy = 0; dy < kLabelScale; ++dy) {
          for (int dx = 0; dx < kLabelScale; ++dx) {
            const int x = left + (static_cast<int>(i) * quill::pictureart::kGlyphAdvance + column) * kLabelScale + dx;
            const int y = top + row * kLabelScale + dy;
            if (x < sheet.width && y < sheet.height)
              sheet.pixels[static_cast<std::size_t>(y) * sheet.width + x] = kLabelColour;
          }
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string out;
    int columns = 4;
    std::vector<Entry> entries;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--out" && i + 1 < argc) {
        out = argv[++i];
      } else if (arg == "--columns" && i + 1 < argc) {
        // At least one column, because the grid arithmetic below divides by this number. Text that
        // is no number makes stoi throw, which ends in the handler below.
        columns = std::max(1, std::stoi(argv[++i]));
      } else if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
        // The first '=' splits the argument, so "A=b=c.png" has the label "A" and the path
        // "b=c.png".
        entries.push_back({arg.substr(0, equals), arg.substr(equals + 1)});
      } else {
        throw std::runtime_error("usage: quill_contact_sheet --out SHEET.png [--columns N] LABEL=SNAP.png ...");
      }
    }
    if (out.empty() || entries.empty()) throw std::runtime_error("no --out or no snaps given");
    // Rounds up: 5 snaps in 4 columns make (5 + 3) / 4 = 2 rows.
    const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
    quill::RgbImage sheet;
    // One gap leads and one follows each tile: 4 columns are 12 + 4 * 492 = 1980 pixels wide, and
    // 2 rows are 12 + 2 * 400 = 812 high.
    sheet.width = kGap + columns * (kTileWidth + kGap);
    sheet.height = kGap + rows * (kLabelHeight + kTileHeight + kGap);
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, kBackground);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const quill::PngPicture picture = quill::readPng(entries[k].path);
      // Tiles fill row by row. With 4 columns, k = 5 is column 1 of row 1: left = 12 + 492 = 504,
      // top = 12 + 400 = 412.
      const int left = kGap + static_cast<int>(k) % columns * (kTileWidth + kGap);
      const int top = kGap + static_cast<int>(k) / columns * (kLabelHeight + kTileHeight + kGap);
      // Centres the label's height in the strip above the picture.
      drawLabel(sheet, left, top + (kLabelHeight - kLabelScale * quill::pictureart::kGlyphHeight) / 2,
                entries[k].label);
      for (int ty = 0; ty < kTileHeight; ++ty) {
        for (int tx = 0; tx < kTileWidth; ++tx) {
          sheet.pixels[static_cast<std::size_t>(top + kLabelHeight + ty) * sheet.width + left + tx] =
              tilePixel(picture.rgb, tx, ty);
        }
      }
    }
    // Written only once all tiles are drawn, so an exception before this point writes no sheet.
    quill::writeRgbPng(out, sheet);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "quill_contact_sheet: " << error.what() << '\n';
    return 1;
  }
}
