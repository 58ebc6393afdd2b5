// quill_article_art: draws the article background and writes it as an indexed PNG in the
// magazine palette. The build does not run it: it compiles the PNG kept in content/. Editors
// run it (target quill_redraw_article_background) after changing the art here.
//
//   quill_article_art --palette content/palette.txt --out content/article-background.png
//                     [--preview FILE]
//
// --preview also writes a copy scaled to 1280 x 960 for looking at the picture.
#include "core/PictureChecks.h"
#include "picture/article-art/ArticleArt.h"
#include "picture/drawing/PictureGenerator.h"

int main(int argc, char** argv) {
  using namespace quill::pictureart;
  return runPictureGenerator(
      {"quill_article_art", drawArticleBackground, quill::tools::articleBackgroundRegions, /*previewScale=*/4}, argc,
      argv);
}
