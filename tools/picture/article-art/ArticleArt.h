// The artwork of the article background, in the hand and palette of the menu picture: black
// above the bottom panel for the pages; in the panel a blue frame, sunk windows with tick
// scales and channel numbers round the four level meters, the name and the key that
// leaves, the quill in its inkwell on a bevelled grey plate (drawn dot by dot), and the two
// yellow page keys with a sheet between them.
#pragma once

#include "picture/drawing/Canvas.h"

namespace quill::pictureart {

Canvas drawArticleBackground();

}  // namespace quill::pictureart
