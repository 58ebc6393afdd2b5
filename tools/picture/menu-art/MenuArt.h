// The artwork of the menu picture, drawn procedurally: the logo, a sunset with a
// quill, the issue plate and the tagline on the left, the black lane of the arrow, and the
// ten bevelled grey section buttons with their labels on the right.
#pragma once

#include "picture/drawing/Canvas.h"

namespace quill::pictureart {

Canvas drawMenuPicture();

}  // namespace quill::pictureart
