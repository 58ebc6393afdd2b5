/*
 * Turns the text of a song into a module and its .mod bytes, and derives from a finished song a
 * single-channel version and a text summary. composeSong parses the text and runs one
 * SongComposer, which fills a single ComposedSong step by step. Instruments come first, because
 * tracks need their sample numbers; tracks are resolved next and laid into patterns, and the order
 * list then picks and numbers the patterns that enter the module. Speed and tempo, the jump check,
 * timing and encoding follow, as they need that order list. The first fault throws and ends the
 * run.
 */
#include "modcompose/Composer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "core/SourceError.h"
#include "modcompose/NoteNames.h"
#include "modcompose/SampleFile.h"
#include "modcompose/SongText.h"

namespace quill::tools {

namespace {

constexpr int kEffectJump = 0xB;
constexpr int kEffectBreak = 0xD;
constexpr int kEffectVolume = 0xC;
constexpr int kEffectSpeed = 0xF;

struct PlacedInstrument {
  int sampleNumber = 0;
  int noteIndex = 0;
};

// A track row ready for a pattern; only notes written as notes follow a transposition.
struct TrackRow {
  ModCell cell;
  bool transposable = false;
  int line = 0;
};

// "1:24.48"
std::string secondsText(double seconds) {
  // Rounding once to whole hundredths lets seconds carry into minutes: 59.999 becomes 6000 and
  // prints 1:00.00, not 0:60.00. For 84.48 the parts of 8448 are 1, 24 and 48.
  const long hundredths = std::lround(seconds * 100.0);
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60,
                hundredths % 100);
  return text.data();
}

// "84.48 s"
std::string secondsOnlyText(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.2f s", seconds);
  return text.data();
}

// Holds the state of one composition. It keeps references to the source and the reader, so both
// must outlive it, and compose moves the result out, so an object serves one call.
class SongComposer {
 public:
  SongComposer(const SongSource& source, const SampleReader& readSample) : source_(source), readSample_(readSample) {}

  ComposedSong compose() {
    song_.module.title = source_.title;
    song_.channelNames = source_.channelNames;
    placeInstruments();
    for (const TrackSource& track : source_.tracks) {
      if (!tracks_.emplace(track.name, resolveTrack(track)).second) {
        throw SourceError(track.line, "track " + track.name + " is defined twice");
      }
    }
    // Patterns that no order names are laid out too, so their faults are reported even though
    // arrangeOrders leaves them out of the module.
    std::map<std::string, ModPattern> laidOut;
    for (const PatternSource& pattern : source_.patterns) {
      if (!laidOut.emplace(pattern.name, layPattern(pattern)).second) {
        throw SourceError(pattern.line, "pattern " + pattern.name + " is defined twice");
      }
    }
    arrangeOrders(laidOut);
    startSpeedAndTempo();
    checkJumps();
    song_.timing = measureSongTiming(song_.module);
    if (song_.timing.seconds < kMinimumSongSeconds) {
      throw SourceError(source_.orders.front().line, "the song plays " + secondsText(song_.timing.seconds) +
                                                         " before it repeats; it must play at least " +
                                                         secondsText(kMinimumSongSeconds));
    }
    song_.modFile = encodeModFile(song_.module);
    // song_ is a member, so a plain return would copy it with its samples and patterns.
    return std::move(song_);
  }

 private:
  void placeInstruments() {
    for (const InstrumentSource& source : source_.instruments) {
      if (instruments_.count(source.name) != 0) {
        throw SourceError(source.line, "instrument " + source.name + " is defined twice");
      }
      if (song_.module.samples.size() == kModSampleSlots) {
        throw SourceError(source.line, "instrument " + source.name + " is one too many: a module holds 31 samples");
      }
      const SampleFile file = readSampleFile(source);
      ModSample sample;
      sample.name = source.name.substr(0, 22);
      sample.pcm = file.pcm;
      sample.loopStartBytes = file.loopStart;
      sample.loopLengthBytes = file.loopLength;
      // The rate is matched even when a note parameter then replaces the result, so a file whose
      // rate fits no note is refused either way.
      PlacedInstrument placed{0, noteOfRate(source, file.rateHz)};
      for (const ParameterSource& parameter : source.parameters) {
        setParameter(source, parameter, sample, placed);
      }
      song_.module.samples.push_back(std::move(sample));
      placed.sampleNumber = static_cast<int>(song_.module.samples.size());
      instruments_[source.name] = placed;
    }
  }

  SampleFile readSampleFile(const InstrumentSource& source) const {
    const std::string& file = source.file;
    const std::string suffix = ".wav";
    // The size test comes first so that the subtraction cannot wrap for short names; it also
    // refuses a bare .wav. Two dots in a row are refused anywhere, so a..b.wav fails as well.
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0 ||
        file.front() == '/' || file.find("..") != std::string::npos) {
      throw SourceError(source.line,
                        "instrument " + source.name + ": '" + file + "' is not a .wav file inside the song's folder");
    }
    SampleFile sample;
    // decodeSampleWav throws texts such as "is not a WAV file" that need the file name in front,
    // while the reader's message is used as it stands.
    try {
      sample = decodeSampleWav(readSample_(file));
    } catch (const std::invalid_argument& error) {
      throw SourceError(source.line, "instrument " + source.name + ": " + file + " " + error.what());
    } catch (const std::runtime_error& error) {
      throw SourceError(source.line, "instrument " + source.name + ": " + error.what());
    }
    // The module stores lengths and loops in words of two bytes, so an odd value has no exact form
    // there. The largest length is 65535 words, 131070 bytes.
    if (sample.pcm.size() % 2 != 0 || sample.loopStart % 2 != 0 || sample.loopLength % 2 != 0 ||
        sample.pcm.size() > kModMaxSampleBytes) {
      throw SourceError(source.line, "instrument " + source.name + ": " + file +
                                         " has an odd length or loop, or is longer than " +
                                         std::to_string(kModMaxSampleBytes) + " bytes");
    }
    return sample;
  }

  // The note at whose rate the sample sounds as made: a hit played by name plays there.
  static int noteOfRate(const InstrumentSource& source, int rateHz) {
    // The file holds a whole number of Hz while a note's rate is a fraction, hence the tolerance:
    // C-2 is 3546894.6 / 428, about 8287.14, and matches a file at 8287. Neighbouring notes lie
    // hundreds of Hz apart, so at most one fits.
    for (int note = 0; note < kModNoteCount; ++note) {
      if (std::fabs(playbackRateHzOfNote(note) - rateHz) < 1.0) {
        return note;
      }
    }
    throw SourceError(source.line, "instrument " + source.name + ": " + source.file + " is sampled at " +
                                       std::to_string(rateHz) + " Hz, the rate of no note C-1..B-3");
  }

  static void setParameter(const InstrumentSource& source, const ParameterSource& parameter, ModSample& sample,
                           PlacedInstrument& placed) {
    const std::string what = "instrument " + source.name + ": ";
    if (parameter.key == "volume") {
      int volume = -1;
      const std::string& text = parameter.value;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), volume);
      // The end test refuses trailing characters, so 64x fails instead of being read as 64; empty
      // text fails through the error code.
      if (error != std::errc() || end != text.data() + text.size() || volume < 0 || volume > 64) {
        throw SourceError(parameter.line, what + "volume=" + text + " is not 0..64");
      }
      sample.volume = volume;
    } else if (parameter.key == "note") {
      try {
        placed.noteIndex = noteIndexOfName(parameter.value);
      } catch (const std::invalid_argument& error) {
        throw SourceError(parameter.line, what + error.what());
      }
    } else {
      throw SourceError(parameter.line, what + "'" + parameter.key + "' is not a key of an instrument (volume, note)");
    }
  }

  const PlacedInstrument& instrumentNamed(const std::string& name, int line) const {
    const auto found = instruments_.find(name);
    if (found == instruments_.end()) {
      throw SourceError(line, "unknown instrument '" + name + "'");
    }
    return found->second;
  }

  std::vector<TrackRow> resolveTrack(const TrackSource& track) const {
    if (!track.instrument.empty()) {
      // Looked up only for its error: a wrong name on the track line is reported even if no cell
      // falls back on it.
      instrumentNamed(track.instrument, track.line);
    }
    std::vector<TrackRow> rows;
    for (const CellSource& cell : track.cells) {
      if (rows.size() == kModRowsPerPattern) {
        throw SourceError(cell.line, "track " + track.name + " runs past 64 rows, the length of a pattern");
      }
      TrackRow row;
      row.line = cell.line;
      row.cell.effect = cell.effect;
      row.cell.effectParam = cell.effectParam;
      // A cell takes one of three forms. A written note uses its own instrument or else the
      // track's, and may be transposed; an instrument alone plays its placed note and stays at
      // that pitch; with neither, noteIndex -1 and sample 0 remain and only the effect counts.
      if (cell.noteIndex >= 0) {
        if (cell.instrument.empty() && track.instrument.empty()) {
          throw SourceError(cell.line, nameOfNote(cell.noteIndex) + " in track " + track.name +
                                           " has no instrument: write " + nameOfNote(cell.noteIndex) +
                                           "@NAME or name one on the track line");
        }
        const std::string& name = cell.instrument.empty() ? track.instrument : cell.instrument;
        row.cell.noteIndex = cell.noteIndex;
        row.cell.sampleNumber = instrumentNamed(name, cell.line).sampleNumber;
        row.transposable = true;
      } else if (!cell.instrument.empty()) {
        const PlacedInstrument& instrument = instrumentNamed(cell.instrument, cell.line);
        row.cell.noteIndex = instrument.noteIndex;
        row.cell.sampleNumber = instrument.sampleNumber;
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::size_t channelIndexOf(const ChannelSource& channel) const {
    for (std::size_t i = 0; i < kModChannels; ++i) {
      if (source_.channelNames[i] == channel.channel) {
        return i;
      }
    }
    throw SourceError(channel.line, "unknown channel '" + channel.channel + "'");
  }

  // Lays each channel's tracks one after another from row 0. Channels not mentioned, and rows
  // after the last track, keep the empty cells set up by the braces.
  ModPattern layPattern(const PatternSource& pattern) const {
    ModPattern laidOut{};
    std::array<bool, kModChannels> written{};
    for (const ChannelSource& channel : pattern.channels) {
      const std::size_t index = channelIndexOf(channel);
      if (written[index]) {
        throw SourceError(channel.line, "pattern " + pattern.name + " gives channel " + channel.channel + " twice");
      }
      written[index] = true;
      std::size_t row = 0;
      for (const TrackReference& reference : channel.tracks) {
        const std::vector<TrackRow> rows = rowsOf(reference, channel.line);
        for (int pass = 0; pass < reference.repeat; ++pass) {
          for (const TrackRow& trackRow : rows) {
            // Guards the write below, since row may reach 64 but must not index it: a 48-row track
            // repeated twice fits 16 rows of its second pass and stops at the 17th.
            if (row == kModRowsPerPattern) {
              throw SourceError(channel.line,
                                "pattern " + pattern.name + ", channel " + channel.channel + ": more than 64 rows");
            }
            laidOut[row++][index] = transposed(trackRow, reference, channel.line);
          }
        }
      }
    }
    return laidOut;
  }

  // A lone dot is a rest of one row, so with repeat 16 it leaves 16 rows empty. Such a row has no
  // note and passes through transposed unchanged.
  std::vector<TrackRow> rowsOf(const TrackReference& reference, int line) const {
    if (reference.track == ".") {
      return {TrackRow{}};
    }
    const auto found = tracks_.find(reference.track);
    if (found == tracks_.end()) {
      throw SourceError(line, "unknown track '" + reference.track + "'");
    }
    return found->second;
  }

  static ModCell transposed(const TrackRow& row, const TrackReference& reference, int line) {
    ModCell cell = row.cell;
    // A reference's volume becomes a C effect only on cells with a note and a free effect field;
    // an effect written in the track wins. Effect 0 with a nonzero parameter is an arpeggio, so
    // both must be 0 for the field to be free.
    if (cell.noteIndex >= 0 && reference.volume >= 0 && cell.effect == 0 && cell.effectParam == 0) {
      cell.effect = kEffectVolume;
      cell.effectParam = reference.volume;
    }
    // The result must stay within the 36 notes: C-3 is 24, so moved by 11 it becomes B-3 at 35,
    // and moved by 12 it is refused.
    if (row.transposable && reference.transposeSemitones != 0) {
      cell.noteIndex += reference.transposeSemitones;
      if (cell.noteIndex < 0 || cell.noteIndex >= kModNoteCount) {
        throw SourceError(
            line, "track " + reference.track + " moved by " + std::to_string(reference.transposeSemitones) + " takes " +
                      nameOfNote(row.cell.noteIndex) + " (line " + std::to_string(row.line) + ") outside C-1..B-3");
      }
    }
    return cell;
  }

  void arrangeOrders(const std::map<std::string, ModPattern>& laidOut) {
    if (source_.orders.empty()) {
      throw SourceError(0, "the song has no order list");
    }
    std::map<std::string, int> numbers;
    for (const OrderSource& order : source_.orders) {
      if (song_.module.orders.size() == kModOrderSlots) {
        throw SourceError(order.line, "the order list runs past 128 entries");
      }
      const auto pattern = laidOut.find(order.pattern);
      if (pattern == laidOut.end()) {
        throw SourceError(order.line, "unknown pattern '" + order.pattern + "'");
      }
      // A pattern gets its number when first named: orders A B A C become 0 1 0 2. emplace keeps
      // the old number on a repeat, and patterns outside the order list get none, so the highest
      // number is always in the list, as encodeModFile demands.
      const auto [number, isNew] = numbers.emplace(order.pattern, static_cast<int>(song_.module.patterns.size()));
      if (isNew) {
        song_.module.patterns.push_back(pattern->second);
        song_.patternNames.push_back(order.pattern);
      }
      song_.module.orders.push_back(number->second);
    }
  }

  // The first row played sets speed and tempo, so the song starts the same after each loop.
  void startSpeedAndTempo() {
    // Needs a filled order list. The change is made in the stored pattern, so each later order
    // entry with the same pattern sets speed and tempo again.
    ModRow& firstRow = song_.module.patterns[static_cast<std::size_t>(song_.module.orders[0])][0];
    const std::array<int, 2> values = {source_.speed, source_.tempo};
    std::size_t next = 0;
    // Free cells are filled from channel 0 upward, speed first, then tempo, and notes in them
    // stay. Both use F: players take values below 32 as speed and others as tempo. A cell that got
    // a C effect from its reference is no longer free.
    for (ModCell& cell : firstRow) {
      if (next < values.size() && cell.effect == 0 && cell.effectParam == 0) {
        cell.effect = kEffectSpeed;
        cell.effectParam = values[next++];
      }
    }
    if (next < values.size()) {
      throw SourceError(source_.orders.front().line, "the first row of pattern " + source_.orders.front().pattern +
                                                         " needs two cells without an effect for the speed and tempo");
    }
  }

  void checkJumps() const {
    for (const TrackSource& track : source_.tracks) {
      for (const CellSource& cell : track.cells) {
        // A jump's parameter is an order position counted from 0: with 12 orders B0B is the last
        // allowed and B0C fails. The tracks are searched rather than the patterns because they
        // know the line, so tracks in no pattern are checked too.
        if (cell.effect == kEffectJump && static_cast<std::size_t>(cell.effectParam) >= song_.module.orders.size()) {
          std::array<char, 8> effect{};
          std::snprintf(effect.data(), effect.size(), "B%02X", cell.effectParam);
          throw SourceError(cell.line, std::string(effect.data()) + " jumps past the end of the order list");
        }
      }
    }
  }

  const SongSource& source_;
  const SampleReader& readSample_;
  ComposedSong song_;
  std::map<std::string, PlacedInstrument> instruments_;
  std::map<std::string, std::vector<TrackRow>> tracks_;
};

}  // namespace

ComposedSong composeSong(std::string_view songText, const SampleReader& readSample) {
  const SongSource source = parseSongText(songText);
  return SongComposer(source, readSample).compose();
}

// Works on a copy and keeps samples, orders and pattern numbers, so the result can be encoded like
// the whole. channel counts from 0, while the error message counts from 1.
ModModule soloChannel(const ModModule& module, int channel) {
  if (channel < 0 || channel >= kModChannels) {
    throw std::invalid_argument("there is no channel " + std::to_string(channel + 1));
  }
  ModModule solo = module;
  for (ModPattern& pattern : solo.patterns) {
    for (ModRow& row : pattern) {
      for (int other = 0; other < kModChannels; ++other) {
        ModCell& cell = row[static_cast<std::size_t>(other)];
        if (other == channel) {
          continue;
        }
        // A steering cell loses its note and sample but not its effect: a note with F06 becomes
        // F06 alone. A volume effect is dropped.
        const bool steers = cell.effect == kEffectJump || cell.effect == kEffectBreak || cell.effect == kEffectSpeed;
        cell = steers ? ModCell{-1, 0, cell.effect, cell.effectParam} : ModCell{};
      }
    }
  }
  return solo;
}

std::string describeSong(const ComposedSong& song) {
  const ModModule& module = song.module;
  std::string text = "\"" + module.title + "\": " + std::to_string(module.orders.size()) + " orders, " +
                     std::to_string(module.patterns.size()) + " patterns, " + std::to_string(module.samples.size()) +
                     " samples, " + std::to_string(song.modFile.size()) + " bytes; plays " +
                     secondsText(song.timing.seconds) + " (" + secondsOnlyText(song.timing.seconds) +
                     ") before it repeats from order " + std::to_string(song.timing.repeatOrder) + "\n";
  for (std::size_t order = 0; order < module.orders.size(); ++order) {
    const int number = module.orders[order];
    // A negative start marks an order entry that playback does not reach.
    const double startSeconds = song.timing.orderStartSeconds[order];
    text += "  order " + std::to_string(order) + " at " +
            (startSeconds < 0.0 ? std::string("(never reached)") : secondsText(startSeconds)) + ": pattern " +
            std::to_string(number) + " " + song.patternNames[static_cast<std::size_t>(number)] + "\n";
  }
  for (std::size_t i = 0; i < module.samples.size(); ++i) {
    const ModSample& sample = module.samples[i];
    text += "  sample " + std::to_string(i + 1) + " " + sample.name + ": " + std::to_string(sample.pcm.size()) +
            " bytes, volume " + std::to_string(sample.volume) +
            (sample.loopLengthBytes == 0
                 ? std::string(", plays once")
                 : ", loop " + std::to_string(sample.loopStartBytes) + "+" + std::to_string(sample.loopLengthBytes)) +
            "\n";
  }
  return text;
}

}  // namespace quill::tools
