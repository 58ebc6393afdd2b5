// quill_samplemaker: makes the music's samples from a General MIDI SoundFont, by the recipe
// in content/music/samples.txt, into 8-bit WAV files the composer reads.
//
//   quill_samplemaker --recipe samples.txt --soundfont FluidR3_GM.sf2 --dir samples/ [--check]
//
// With --check nothing is written: each file in the folder is compared with what the recipe
// makes, and every one that differs, is missing or has no recipe is reported (exit code 1).
// A missing SoundFont makes --check exit with 77, the code the tests count as skipped.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "samplemaker/FluidRender.h"
#include "samplemaker/SampleMaking.h"
#include "samplemaker/SampleRecipe.h"

namespace {

using namespace quill::tools;

constexpr int kSkipped = 77;

struct Options {
  std::string recipePath;
  std::string soundFontPath;
  std::string directory;
  bool check = false;
};

Options parseOptions(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  Options options;
  options.check = takeFlag(arguments, "--check");
  readOptionValues(
      static_cast<int>(arguments.size()), arguments.data(),
      {{"--recipe", &options.recipePath}, {"--soundfont", &options.soundFontPath}, {"--dir", &options.directory}});
  if (options.recipePath.empty() || options.soundFontPath.empty() || options.directory.empty()) {
    throw std::runtime_error("usage: quill_samplemaker --recipe FILE --soundfont FILE.sf2 --dir DIR [--check]");
  }
  return options;
}

std::string describe(const SampleRecipe& recipe, const SampleFile& sample) {
  std::string text =
      recipe.name + ".wav: " + std::to_string(sample.pcm.size()) + " bytes at " + std::to_string(sample.rateHz) + " Hz";
  if (sample.loopLength > 0) {
    text += ", loop " + std::to_string(sample.loopStart) + "+" + std::to_string(sample.loopLength);
  }
  return text + ", " + sample.comment;
}

int makeAll(const SampleRecipeBook& book, const Options& options) {
  FluidRenderer renderer(options.soundFontPath);
  if (options.check) {
    const std::vector<std::string> faults = checkSampleFolder(book, renderer, options.directory);
    for (const std::string& fault : faults) {
      std::cerr << fault << " (cmake --build BUILD --target quill_remake_music_samples)\n";
    }
    if (faults.empty()) {
      std::cout << options.directory << ": every sample is what " << options.recipePath << " makes\n";
    }
    return faults.empty() ? 0 : 1;
  }
  for (const SampleRecipe& recipe : book.samples) {
    const SampleFile sample = makeSample(book, recipe, renderer);
    writeFileIfChanged(options.directory + "/" + recipe.name + ".wav", encodeSampleWav(sample));
    std::cout << describe(recipe, sample) << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parseOptions(argc, argv);
    const auto book = parseSourceFile(options.recipePath, parseSampleRecipes);
    if (!book) {
      return 1;
    }
    if (fileNameOf(options.soundFontPath) != book->soundFont) {
      throw std::runtime_error("the recipe is for " + book->soundFont + ", not " + options.soundFontPath);
    }
    if (!std::filesystem::exists(options.soundFontPath)) {
      std::cerr << "quill_samplemaker: no SoundFont at " << options.soundFontPath << " (Debian: fluid-soundfont-gm)\n";
      return options.check ? kSkipped : 1;
    }
    std::filesystem::create_directories(options.directory);
    return makeAll(*book, options);
  } catch (const SourceError& error) {
    std::cerr << describeAt(options.recipePath, error.line(), error.what()) << '\n';
  } catch (const std::exception& error) {
    std::cerr << "quill_samplemaker: " << error.what() << '\n';
  }
  return 1;
}
