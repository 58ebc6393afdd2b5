// quill_menu_art: draws the menu picture and writes it as an indexed PNG in the magazine
// palette. The build does not run it: it compiles the PNG kept in content/. Editors run it
// (target quill_redraw_menu) after changing the art here.
//
//   quill_menu_art --palette content/palette.txt --out content/menu.png [--preview FILE]
//
// --preview also writes a copy scaled to 1600 x 1200 for looking at the picture.
#include "core/PictureChecks.h"
#include "picture/drawing/PictureGenerator.h"
#include "picture/menu-art/MenuArt.h"

int main(int argc, char** argv) {
  using namespace quill::pictureart;
  return runPictureGenerator({"quill_menu_art", drawMenuPicture, quill::tools::menuPictureRegions,
                              /*previewScale=*/5},
                             argc, argv);
}
