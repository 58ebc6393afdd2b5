// The artwork of the article background, drawn procedurally in the hand of the menu picture:
// black above the bottom panel for the pages; in the panel a blue frame, scale rails and
// channel numbers round the four level meters, the quill and inkwell as a bevelled
// grey plate, and the yellow page arrows.
#pragma once

#include "picture/drawing/Canvas.h"

namespace quill::pictureart {

Canvas drawArticleBackground();

}  // namespace quill::pictureart
