// Tracker note names: a letter, '-' or '#', an octave digit ("C-1", "F#2", "B-3"), for the
// note indices 0..35 of the Amiga period table.
#pragma once

#include <string>
#include <string_view>

namespace quill::tools {

// Throws std::invalid_argument saying whether the name is malformed or out of C-1..B-3.
int noteIndexOfName(std::string_view name);

std::string nameOfNote(int noteIndex);

}  // namespace quill::tools
