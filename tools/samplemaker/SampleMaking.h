// The music's samples made from the SoundFont by their recipes, and a folder of them checked
// against what the recipes make.
#pragma once

#include <string>
#include <vector>

#include "modcompose/SampleFile.h"
#include "samplemaker/FluidRender.h"
#include "samplemaker/SampleRecipe.h"

namespace quill::tools {

// Throws SourceError on the recipe's line when the SoundFont cannot make it.
SampleFile makeSample(const SampleRecipeBook& book, const SampleRecipe& recipe, FluidRenderer& renderer);

// "FluidR3_GM.sf2 bank 0 program 38 keys 45 velocity 100, played at A-2"
std::string sourceComment(const SampleRecipeBook& book, const SampleRecipe& recipe);

// One line per fault: "DIR/NAME.wav: differs from what the recipe makes", "...: missing",
// "...: no recipe makes it". Empty when the folder holds exactly what the recipes make.
std::vector<std::string> checkSampleFolder(const SampleRecipeBook& book, FluidRenderer& renderer,
                                           const std::string& directory);

}  // namespace quill::tools
