/*
 * Makes a sample by passing the renderer's output through shapeSample, and checks a folder by
 * making the samples again along the same path. Nothing is written here. The check compares whole
 * encoded files, so it relies on a recipe giving the same bytes on each run.
 */
#include "samplemaker/SampleMaking.h"

#include <filesystem>
#include <set>
#include <stdexcept>

#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "modcompose/NoteNames.h"
#include "samplemaker/SampleShaping.h"

namespace quill::tools {

std::string sourceComment(const SampleRecipeBook& book, const SampleRecipe& recipe) {
  std::string keys;
  for (const int key : recipe.keys) {
    keys += (keys.empty() ? "" : ",") + std::to_string(key);
  }
  return book.soundFont + " bank " + std::to_string(recipe.bank) + " program " + std::to_string(recipe.program) +
         " keys " + keys + " velocity " + std::to_string(recipe.velocity) + ", played at " +
         nameOfNote(recipe.noteIndex);
}

SampleFile makeSample(const SampleRecipeBook& book, const SampleRecipe& recipe, FluidRenderer& renderer) {
  SampleFile sample;
  try {
    sample = shapeSample(recipe, renderer.render(recipe), FluidRenderer::kRateHz);
  } catch (const std::exception& error) {
    // Failures in rendering and in shaping both come out as a SourceError on the line that opens
    // the recipe. checkSampleFolder does not catch it, so a recipe that cannot be made ends the
    // check instead of adding a fault.
    throw SourceError(recipe.line, "sample " + recipe.name + ": " + error.what());
  }
  sample.comment = sourceComment(book, recipe);
  return sample;
}

std::vector<std::string> checkSampleFolder(const SampleRecipeBook& book, FluidRenderer& renderer,
                                           const std::string& directory) {
  std::vector<std::string> faults;
  std::set<std::string> made;
  for (const SampleRecipe& recipe : book.samples) {
    const std::string name = recipe.name + ".wav";
    const std::string path = directory + "/" + name;
    made.insert(name);
    // Tested first, so a missing file costs no rendering.
    if (!std::filesystem::exists(path)) {
      faults.push_back(path + ": missing");
    } else if (readWholeFile(path) != encodeSampleWav(makeSample(book, recipe, renderer))) {
      faults.push_back(path + ": differs from what the recipe makes");
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // Catches files left behind when a recipe is renamed or removed. Subfolders are not searched.
    if (entry.path().extension() == ".wav" && made.count(name) == 0) {
      faults.push_back(directory + "/" + name + ": no recipe makes it");
    }
  }
  return faults;
}

}  // namespace quill::tools
