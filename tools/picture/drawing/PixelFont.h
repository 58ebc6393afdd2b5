// The small pixel font of the pictures: capitals, digits and a few signs, 5 x 7 dots each,
// drawn by hand for the menu's button labels and title panels and the article panel's labels.
#pragma once

#include <string_view>

namespace quill::pictureart {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Whether dot (column, row) of the glyph for `c` is set; characters without a glyph are blank.
bool glyphDot(char c, int column, int row);

// Width in pixels of the text at `scale`, without the gap after the last glyph.
int textWidth(std::string_view text, int scale);

}  // namespace quill::pictureart
