// The song file: the composition in text, read into its parts with the line each came from.
// Names are resolved later by the composer; here only the writing itself is checked (notes,
// effects, numbers, the shape of each statement). The notation is described in
// content/music/README.md.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "modcompose/ModModule.h"

namespace quill::tools {

struct ParameterSource {
  std::string key;
  std::string value;
  int line = 0;
};

struct InstrumentSource {
  std::string name;
  std::string file;  // the sample file, relative to the song's folder
  std::vector<ParameterSource> parameters;
  int line = 0;
};

// One row of a track: "." (nothing), a note ("A-2", "A-2@bass"), an instrument played at its
// own note ("kick"), each optionally with an effect (":C20").
struct CellSource {
  int noteIndex = -1;      // -1 = no note written
  std::string instrument;  // empty = the track's instrument (with a note) or none
  int effect = 0;
  int effectParam = 0;
  int line = 0;
};

struct TrackSource {
  std::string name;
  std::string instrument;  // for notes written without one; may be empty
  std::vector<CellSource> cells;
  int line = 0;
};

// "bassline", "bassline+5", "arp-2*4", "lead:C30" (its notes at volume 30), ".*16" (empty rows).
struct TrackReference {
  std::string track;  // "." = one empty row
  int transposeSemitones = 0;
  int volume = -1;  // 0..64 for the notes that carry no effect of their own; -1 = as written
  int repeat = 1;
};

struct ChannelSource {
  std::string channel;
  std::vector<TrackReference> tracks;
  int line = 0;
};

struct PatternSource {
  std::string name;
  std::vector<ChannelSource> channels;
  int line = 0;
};

struct OrderSource {
  std::string pattern;
  int line = 0;
};

struct SongSource {
  std::string title;
  int speed = 6;
  int tempo = 125;
  std::array<std::string, kModChannels> channelNames = {"1", "2", "3", "4"};
  std::vector<InstrumentSource> instruments;
  std::vector<TrackSource> tracks;
  std::vector<PatternSource> patterns;
  std::vector<OrderSource> orders;
};

// Throws SourceError with the line and what is wrong.
SongSource parseSongText(std::string_view text);

}  // namespace quill::tools
