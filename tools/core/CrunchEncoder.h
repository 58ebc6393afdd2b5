// Encodes a text screen into the crunched format: colour codes only where the attribute a
// cell needs changes, runs for repeated characters, every row ended by a new-line code with
// its trailing blanks dropped. Deterministic: the same art gives the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/TextArt.h"

namespace quill::tools {

// The stream opens with the foreground of the first visible character and the black
// background (code 16). A screen of R rows gives R new-line codes. Cells the art does not
// write inside a row are filled with spaces on black.
std::vector<std::uint8_t> encodeCrunched(const TextArt& art);

}  // namespace quill::tools
