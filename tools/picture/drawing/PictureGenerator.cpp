/*
 * Turns a generator's draw function into a command-line tool: options, palette, drawing, region
 * check, then the files. Nothing is written until the palette has parsed and the check has found
 * no problems. Failures arrive either as a return of 1 from run or as an exception, which
 * runPictureGenerator turns into a message and the same 1.
 */
#include "picture/drawing/PictureGenerator.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/IndexedPng.h"
#include "core/PaletteTable.h"
#include "core/ToolFiles.h"

namespace quill::pictureart {
namespace {

using namespace quill::tools;

struct Options {
  std::string palettePath;
  std::string outPath;
  std::string previewPath;
};

// Each path stays empty unless its option fills it; an empty preview path later means no preview.
Options parseOptions(std::string_view toolName, int argc, char** argv) {
  Options options;
  readOptionValues(
      argc, argv,
      {{"--palette", &options.palettePath}, {"--out", &options.outPath}, {"--preview", &options.previewPath}});
  if (options.palettePath.empty() || options.outPath.empty()) {
    throw std::runtime_error("usage: " + std::string(toolName) + " --palette FILE --out FILE [--preview FILE]");
  }
  return options;
}

// Nearest-neighbour scaling to scale x 320 by scale x 240.
IndexedPicture fourByThreePreview(const IndexedPicture& picture, int scale) {
  IndexedPicture out{picture.width * scale, picture.width * scale * 3 / 4, {}, picture.palette};
  out.indices.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    // Rows are stretched unevenly, since 200 rows do not divide the height: at scale 4, 960 rows
    // make each source row appear four or five times, and y = 959 gives 199. Columns repeat
    // exactly scale times.
    const int row = y * picture.height / out.height;
    for (int x = 0; x < out.width; ++x) {
      out.indices.push_back(picture.indices[static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.width) +
                                            static_cast<std::size_t>(x / scale)]);
    }
  }
  return out;
}

int run(const PictureGenerator& generator, const Options& options) {
  const std::optional<PaletteTable> palette = parseSourceFile(options.palettePath, parsePaletteTable);
  if (!palette) {
    return 1;
  }
  const Canvas canvas = generator.draw();
  const std::vector<RegionProblem> problems = checkPictureRegions(canvas.pixels(), generator.regions());
  // Every problem is printed before giving up, so one run shows them all.
  for (const RegionProblem& problem : problems) {
    std::cerr << generator.toolName << ": " << problem.message << '\n';
  }
  if (!problems.empty()) {
    return 1;
  }
  const IndexedPicture picture{kPictureWidth, kPictureHeight, canvas.pixels(), pngPaletteOf(*palette)};
  writeFileIfChanged(options.outPath, encodeIndexedPng(picture));
  if (!options.previewPath.empty()) {
    writeFileIfChanged(options.previewPath, encodeIndexedPng(fourByThreePreview(picture, generator.previewScale)));
  }
  return 0;
}

}  // namespace

int runPictureGenerator(const PictureGenerator& generator, int argc, char** argv) {
  try {
    // Options are parsed inside the try, so a usage error is also reported under the tool's name.
    return run(generator, parseOptions(generator.toolName, argc, argv));
  } catch (const std::exception& error) {
    std::cerr << generator.toolName << ": " << error.what() << '\n';
    return 1;
  }
}

}  // namespace quill::pictureart
