/*
 * Draws a font as one indexed picture: a 16-column grid of its glyphs with hex digits along the
 * top and left, and sample texts set in the same font underneath. drawFontSheet first measures
 * everything to size the Sheet, then paints labels, cells and samples through Sheet::fill and
 * Sheet::glyph, and finally moves the picture out. Measuring and painting repeat the same
 * arithmetic and must be changed together.
 */
#include "fontpack/FontSheet.h"

#include <algorithm>

namespace quill::tools {
namespace {

// The values are indices into kSheetPalette, so the two must keep the same order.
enum Ink : std::uint8_t { kGap, kCell, kLit, kLabel };
const std::vector<std::array<std::uint8_t, 3>> kSheetPalette = {
    {56, 56, 68}, {12, 12, 16}, {236, 232, 216}, {150, 170, 200}};

constexpr int kGridSide = 16;
constexpr int kGapPixels = 4;
constexpr int kLabelScale = 2;

class Sheet {
 public:
  Sheet(int width, int height) {
    picture_.width = width;
    picture_.height = height;
    picture_.indices.assign(static_cast<std::size_t>(width * height), kGap);
    picture_.palette = kSheetPalette;
  }

  void fill(int x, int y, int width, int height, Ink ink) {
    for (int row = std::max(y, 0); row < std::min(y + height, picture_.height); ++row) {
      for (int column = std::max(x, 0); column < std::min(x + width, picture_.width); ++column) {
        picture_.indices[static_cast<std::size_t>(row * picture_.width + column)] = ink;
      }
    }
  }

  // The glyph's lit pixels, each scale x scale; clear pixels leave the sheet as it is.
  void glyph(const std::array<std::uint8_t, kFontGlyphs * kFontRows>& font, std::uint8_t code, int x, int y, int scale,
             Ink ink) {
    for (int row = 0; row < kFontRows; ++row) {
      const std::uint8_t bits = font[static_cast<std::size_t>(code * kFontRows + row)];
      for (int column = 0; column < kFontColumns; ++column) {
        // Bit 7 is the leftmost pixel: 0xC0 lights columns 0 and 1.
        if (bits & (0x80 >> column)) {
          fill(x + column * scale, y + row * scale, scale, scale, ink);
        }
      }
    }
  }

  IndexedPicture take() { return std::move(picture_); }

 private:
  IndexedPicture picture_;
};

std::uint8_t hexDigitCode(int value) { return static_cast<std::uint8_t>(value < 10 ? '0' + value : 'A' + value - 10); }

}  // namespace

IndexedPicture drawFontSheet(const std::array<std::uint8_t, kFontGlyphs * kFontRows>& font,
                             const std::vector<SampleLines>& samples, int scale) {
  const int cellSide = kFontColumns * scale;
  const int pitch = cellSide + kGapPixels;
  const int margin = kFontColumns * kLabelScale + 2 * kGapPixels;
  const int gridSide = kGridSide * pitch;
  int sampleWidth = 0;
  int sampleHeight = 0;
  for (const SampleLines& sample : samples) {
    for (const std::string& line : sample.lines) {
      sampleWidth = std::max(sampleWidth, static_cast<int>(line.size()) * cellSide);
    }
    // Mirrors how top advances in the drawing loop below; if they differ, samples are cut off at
    // the bottom or leave empty space.
    sampleHeight += static_cast<int>(sample.lines.size()) * sample.linePitch * scale + margin;
  }
  const int sampleTop = margin + gridSide + margin;
  Sheet sheet(margin + std::max(gridSide, sampleWidth) + kGapPixels, sampleTop + sampleHeight);

  // Centres the label on its cell: at scale 2 the inset is 0, and at scale 1 it is negative, since
  // the label is then twice the cell's width.
  const int labelInset = (cellSide - kFontColumns * kLabelScale) / 2;
  for (int i = 0; i < kGridSide; ++i) {
    sheet.glyph(font, hexDigitCode(i), margin + i * pitch + labelInset, kGapPixels, kLabelScale, kLabel);
    sheet.glyph(font, hexDigitCode(i), kGapPixels, margin + i * pitch + labelInset, kLabelScale, kLabel);
  }
  for (int code = 0; code < kFontGlyphs; ++code) {
    // The low hex digit picks the column, the high digit the row: code 0x4B is 75, so column 11,
    // row 4.
    const int x = margin + (code % kGridSide) * pitch;
    const int y = margin + (code / kGridSide) * pitch;
    sheet.fill(x, y, cellSide, cellSide, kCell);
    sheet.glyph(font, static_cast<std::uint8_t>(code), x, y, scale, kLit);
  }

  int top = sampleTop;
  for (const SampleLines& sample : samples) {
    const int linePitch = sample.linePitch * scale;
    // Fills the whole sample before its text, so a line's background cannot cover glyph rows
    // hanging down from the line above when linePitch is small.
    sheet.fill(margin, top, sampleWidth, static_cast<int>(sample.lines.size()) * linePitch, kCell);
    for (const std::string& line : sample.lines) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        sheet.glyph(font, static_cast<std::uint8_t>(line[i]), margin + static_cast<int>(i) * cellSide, top, scale,
                    kLit);
      }
      top += linePitch;
    }
    top += margin;
  }
  return sheet.take();
}

}  // namespace quill::tools
