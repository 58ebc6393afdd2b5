// The host's own notices over the picture it shows (where no window title
// can show them: in full screen): a few lines of text in the VGA's 8x8 font,
// light on a dark box in the picture's top left-hand corner. Drawn into the
// copy of the picture that goes to the window, never into the emulated VGA's
// memory: the program never sees them, a screenshot never holds them.
#pragma once

#include <string_view>

#include "host/present/SharpScaler.h"
#include "host/present/VgaRenderer.h"

namespace quill {

// Draws the notice (UTF-8; characters beyond ASCII as '?') into the picture,
// wrapped at its width; returns the rectangle it covers.
PixelRect drawNotice(RgbImage& picture, std::string_view notice);

}  // namespace quill
