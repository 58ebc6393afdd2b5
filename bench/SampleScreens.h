// The screens the frame benchmarks render: a review screen in text mode
// (720x400) or the editorial's first page in mode 13h (320x200).
#pragma once

#include "content/IssueContent.h"
#include "display/Crunch.h"
#include "display/MagazineState.h"
#include "display/Palette.h"
#include "platform/Pc.h"
#include "sections/ArticleCatalogue.h"

namespace quill::bench {

inline void showSampleScreen(Pc& pc, bool text) {
  if (text) {
    pc.setVideoMode(0x03);
    uncrunchScreen(pc, content::reviewScreens[1], 0);
    return;
  }
  pc.setVideoMode(0x13);
  setPalette(pc, content::magazinePalette);
  showImage(pc, content::articleBackground);
  MagazineState magazine;
  drawArticlePage(pc, magazine, 1, 1);
}

}  // namespace quill::bench
