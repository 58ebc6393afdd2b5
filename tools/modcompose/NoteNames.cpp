/*
 * Converts between three-character note names and note indices by the same rule in both
 * directions: twelve semitones an octave, counted from C-1 as 0. The position of a name in
 * kPitchNames is its semitone within the octave.
 */
#include "modcompose/NoteNames.h"

#include <array>
#include <stdexcept>

#include "modcompose/ModModule.h"

namespace quill::tools {

namespace {

constexpr std::array<const char*, 12> kPitchNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                     "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr int kFirstOctave = 1;

}  // namespace

int noteIndexOfName(std::string_view name) {
  const std::string quoted = "'" + std::string(name) + "'";
  if (name.size() != 3 || name[2] < '0' || name[2] > '9') {
    throw std::invalid_argument(quoted + " is not a note name (C-1, C#1, D-1 .. B-3)");
  }
  for (std::size_t pitch = 0; pitch < kPitchNames.size(); ++pitch) {
    if (name.substr(0, 2) == kPitchNames[pitch]) {
      // "F#2" gives (2 - 1) * 12 + 6 = 18. Octave 0 is well formed but turns negative, "B-0" into
      // -1, and is refused as out of range.
      const int index = (name[2] - '0' - kFirstOctave) * 12 + static_cast<int>(pitch);
      if (index < 0 || index >= kModNoteCount) {
        throw std::invalid_argument(quoted + " is outside the notes C-1..B-3");
      }
      return index;
    }
  }
  throw std::invalid_argument(quoted + " is not a note name (C-1, C#1, D-1 .. B-3)");
}

std::string nameOfNote(int noteIndex) {
  if (noteIndex < 0 || noteIndex >= kModNoteCount) {
    throw std::invalid_argument("note index outside C-1..B-3");
  }
  return std::string(kPitchNames[static_cast<std::size_t>(noteIndex % 12)]) +
         static_cast<char>('0' + kFirstOctave + noteIndex / 12);
}

}  // namespace quill::tools
