// quill_menu_art: draws the menu picture and writes it as an indexed PNG in the magazine
// palette. The build does not run it: it compiles the PNG kept in content/. Editors run it
// (target quill_redraw_menu) after changing the art here.
//
//   quill_menu_art --palette content/palette.txt --out content/menu.png [--preview FILE]
//
// --preview also writes a copy scaled 5 x 6 (the 4:3 shape a monitor gives the screen)
// for looking at the picture.
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/IndexedPng.h"
#include "core/PaletteTable.h"
#include "core/PictureChecks.h"
#include "core/ToolFiles.h"
#include "picture/menu-art/MenuArt.h"

namespace {

using namespace quill::tools;

constexpr int kPreviewScaleX = 5;
constexpr int kPreviewScaleY = 6;

struct Options {
  std::string palettePath;
  std::string outPath;
  std::string previewPath;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  readOptionValues(argc, argv,
                   {{"--palette", &options.palettePath},
                    {"--out", &options.outPath},
                    {"--preview", &options.previewPath}});
  if (options.palettePath.empty() || options.outPath.empty()) {
    throw std::runtime_error("usage: quill_menu_art --palette FILE --out FILE [--preview FILE]");
  }
  return options;
}

IndexedPicture scaled(const IndexedPicture& picture, int scaleX, int scaleY) {
  IndexedPicture out{picture.width * scaleX, picture.height * scaleY, {}, picture.palette};
  out.indices.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      out.indices.push_back(picture.indices[static_cast<std::size_t>(y / scaleY) *
                                                static_cast<std::size_t>(picture.width) +
                                            static_cast<std::size_t>(x / scaleX)]);
    }
  }
  return out;
}

int run(const Options& options) {
  const std::optional<PaletteTable> palette =
      parseSourceFile(options.palettePath, parsePaletteTable);
  if (!palette) {
    return 1;
  }
  const quill::menuart::Canvas canvas = quill::menuart::drawMenuPicture();
  // The art must keep the regions the menu relies on; never write a picture the build rejects.
  const std::vector<RegionProblem> problems =
      checkPictureRegions(canvas.pixels(), menuPictureRegions());
  for (const RegionProblem& problem : problems) {
    std::cerr << "quill_menu_art: " << problem.message << '\n';
  }
  if (!problems.empty()) {
    return 1;
  }
  const IndexedPicture picture{kPictureWidth, kPictureHeight, canvas.pixels(),
                               pngPaletteOf(*palette)};
  writeFileIfChanged(options.outPath, encodeIndexedPng(picture));
  if (!options.previewPath.empty()) {
    writeFileIfChanged(options.previewPath,
                       encodeIndexedPng(scaled(picture, kPreviewScaleX, kPreviewScaleY)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parseOptions(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << "quill_menu_art: " << error.what() << '\n';
    return 1;
  }
}
