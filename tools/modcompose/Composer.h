// Composes the module from the song file: reads the instruments' sample files, lays the tracks into
// patterns (transposed where asked), numbers the patterns in the order they are first played,
// starts the song at its speed and tempo, and checks the whole on the way. Every fault stops
// the composition with the line and what is wrong.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modcompose/ModModule.h"
#include "modcompose/SongTiming.h"

namespace quill::tools {

constexpr double kMinimumSongSeconds = 240.0;

// The bytes of a sample file the song names (a path relative to the song's folder); throws
// std::runtime_error when it cannot be read.
using SampleReader = std::function<std::string(const std::string& file)>;

struct ComposedSong {
  ModModule module;
  std::vector<std::uint8_t> modFile;
  SongTiming timing;
  std::vector<std::string> patternNames;  // by pattern number
  std::array<std::string, kModChannels> channelNames;
};

// Throws SourceError (line 0 for faults of the song as a whole).
ComposedSong composeSong(std::string_view songText, const SampleReader& readSample);

// The module with one channel (0..3) left alone to be heard: the other channels keep only the
// effects that steer the song (Bxx, Dxx, Fxx), so it plays as long and as fast as the whole.
// For measuring what a channel contributes (quill_modcompose --solo).
ModModule soloChannel(const ModModule& module, int channel);

// A few lines for the build log: title, length, the order list with the time each entry
// starts, the samples.
std::string describeSong(const ComposedSong& song);

}  // namespace quill::tools
