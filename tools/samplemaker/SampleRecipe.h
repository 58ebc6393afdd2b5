// The recipe of the music's samples (content/music/samples.txt): which SoundFont, and for
// each sample the preset, the keys struck, how long they are held, and how the result is cut
// into a module sample.
//
//   soundfont FluidR3_GM.sf2
//   sample NAME key=value ...
//       key=value ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

struct SampleRecipe {
  std::string name;  // the file is NAME.wav
  int bank = 0;      // 128 = the percussion kits
  int program = 0;
  std::vector<int> keys;  // MIDI keys struck together; the first is the pitch to loop on
  int velocity = 100;
  int noteIndex = 24;         // the module note at whose rate the sample sounds as struck
  double lengthMs = 500.0;    // what is kept
  double holdMs = 0.0;        // when the keys are let go; 0 = held to the end
  double loopMs = 0.0;        // about how long the loop is; 0 = plays once
  double crossfadeMs = 40.0;  // the loop's seam, blended over this long
  double fadeMs = 8.0;        // the fade at the end of a sample that plays once
  double peak = 1.0;          // the loudest byte as a share of full scale
  double drive = 0.0;         // soft clipping before the normalising (0 = none), for punch
  int line = 0;
};

struct SampleRecipeBook {
  std::string soundFont;  // the SoundFont's file name
  std::vector<SampleRecipe> samples;
};

// Throws SourceError with the line and what is wrong.
SampleRecipeBook parseSampleRecipes(std::string_view text);

}  // namespace quill::tools
