// The command line the picture generators share: draw the picture, refuse it unless it keeps
// the regions the program relies on (never write a picture the build would reject), and
// write it as an indexed PNG in the magazine palette, with a preview for looking at it.
//
//   <tool> --palette content/palette.txt --out content/<picture>.png [--preview FILE]
//
// The preview is the picture scaled to the 4:3 shape a monitor gives the screen:
// previewScale x 320 wide, previewScale x 240 high.
#pragma once

#include <string_view>
#include <vector>

#include "core/PictureChecks.h"
#include "picture/drawing/Canvas.h"

namespace quill::pictureart {

struct PictureGenerator {
  std::string_view toolName;  // "quill_menu_art", for usage and error lines
  Canvas (*draw)();
  std::vector<tools::PictureRegion> (*regions)();
  int previewScale;
};

// The tool's main: 0 when the picture was written, 1 (after a message) when not.
int runPictureGenerator(const PictureGenerator& generator, int argc, char** argv);

}  // namespace quill::pictureart
