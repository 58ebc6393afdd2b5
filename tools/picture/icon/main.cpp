// quill_icon: the program's icon, cut from a picture of the issue and enlarged
// by whole pixels, so that it stays as sharp as the picture.
//
//   quill_icon --png PICTURE.png --crop X,Y,SIZE --scale N --out ICON.png
//
// Cuts the SIZE x SIZE square at (X, Y) out of the indexed PICTURE and writes it
// N times larger as an indexed PNG with the picture's palette.
#include <exception>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/IndexedPng.h"
#include "core/ToolFiles.h"

namespace {

using namespace quill::tools;

struct Square {
  int x = 0;
  int y = 0;
  int size = 0;
};

Square parseSquare(const std::string& text) {
  Square square;
  char comma1 = 0, comma2 = 0;
  std::istringstream in(text);
  if (!(in >> square.x >> comma1 >> square.y >> comma2 >> square.size) || comma1 != ',' || comma2 != ',' ||
      square.size < 1) {
    throw std::runtime_error("--crop wants X,Y,SIZE, not '" + text + "'");
  }
  return square;
}

IndexedPicture iconFrom(const IndexedPicture& picture, const Square& square, int scale) {
  if (square.x < 0 || square.y < 0 || square.x + square.size > picture.width ||
      square.y + square.size > picture.height) {
    throw std::runtime_error("the square lies outside the picture");
  }
  IndexedPicture icon;
  icon.width = icon.height = square.size * scale;
  icon.palette = picture.palette;
  icon.indices.reserve(static_cast<std::size_t>(icon.width) * icon.height);
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const int sx = square.x + x / scale;
      const int sy = square.y + y / scale;
      icon.indices.push_back(picture.indices[static_cast<std::size_t>(sy) * picture.width + sx]);
    }
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string pngPath, crop, scaleText = "1", outPath;
    readOptionValues(argc, argv,
                     {{"--png", &pngPath}, {"--crop", &crop}, {"--scale", &scaleText}, {"--out", &outPath}});
    if (pngPath.empty() || crop.empty() || outPath.empty()) {
      throw std::runtime_error("usage: quill_icon --png PICTURE.png --crop X,Y,SIZE [--scale N] --out ICON.png");
    }
    const int scale = std::stoi(scaleText);
    if (scale < 1 || scale > 16) throw std::runtime_error("--scale wants 1..16");
    const IndexedPicture icon = iconFrom(decodeIndexedPng(readWholeFile(pngPath)), parseSquare(crop), scale);
    writeFileIfChanged(outPath, encodeIndexedPng(icon));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "quill_icon: " << error.what() << '\n';
    return 1;
  }
}
