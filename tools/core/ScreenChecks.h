// The checks a crunched screen must pass before it goes into the program: the stream's form
// (opening codes, lines within 80 cells, no code cut short, no no-op codes), what its
// manifest asks for, and that decoding it gives back the art.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ScreenManifest.h"
#include "core/TextArt.h"

namespace quill::tools {

struct ScreenProblem {
  int row = 0;  // the art's row (= its line), counted from 1; 0 for the stream as a whole
  std::string message;
};

std::vector<ScreenProblem> checkCrunchedScreen(const ScreenManifest& manifest, const TextArt& art,
                                               const std::vector<std::uint8_t>& stream);

}  // namespace quill::tools
