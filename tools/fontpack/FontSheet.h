// A picture of the 6x6 font to judge it by eye: all 256 glyphs enlarged in a 16 x 16 grid,
// the codes' hex digits in the margins, and blocks of sample lines set below it, one
// six-pixel cell a character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/BitmapFontText.h"
#include "core/IndexedPng.h"

namespace quill::tools {

// Lines of PC bytes set linePitch font pixels apart: 10 as the articles set their lines, 6 to
// put the cells edge to edge and show how box pieces join.
struct SampleLines {
  std::vector<std::string> lines;
  int linePitch;
};

// Every pixel of the font becomes scale x scale pixels.
IndexedPicture drawFontSheet(const std::array<std::uint8_t, kFontGlyphs * kFontRows>& font,
                             const std::vector<SampleLines>& samples, int scale);

}  // namespace quill::tools
