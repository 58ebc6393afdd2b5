/*
 * Tests the composer that turns a text song and its WAV samples into a four-channel MOD file,
 * together with the timing, solo and encoding functions around it. The shipped song goes through
 * composeSong once per test, and libxmp then loads and plays the resulting bytes, so an
 * independent player judges the file. The other tests work on small inputs built in memory:
 * songText swaps one line of a valid song and smallSongSample stands in for the disk, which lets
 * the fault table break one thing at a time. Modules written by hand check timing, soloing and
 * byte offsets without the song parser. The order in libxmp is fixed: load, start the player,
 * mute, play, end the player, release, free.
 */
#include "modcompose/Composer.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "modcompose/ModModule.h"
#include "modcompose/SampleFile.h"
#include "modcompose/SongTiming.h"

namespace quill::tools {
namespace {

constexpr int kRenderRateHz = 44100;

std::string issueSongText() { return readWholeFile(QUILL_MUSIC_SONG_PATH); }

// The issue's song reads its samples from its own folder.
ComposedSong composeIssueSong() {
  // Keeps the slash in the folder, so "music/song.txt" gives "music/" and a file name can simply
  // be appended. Without a slash rfind returns npos, npos + 1 wraps to 0, and the empty folder
  // makes the reads relative to the working directory.
  const std::string song = QUILL_MUSIC_SONG_PATH;
  const std::string folder = song.substr(0, song.rfind('/') + 1);
  return composeSong(issueSongText(), [&](const std::string& file) { return readWholeFile(folder + file); });
}

// --- The issue's song, played by libxmp ------------------------------------------------------

class XmpModule {
 public:
  // Loading can fail without throwing; a test has to assert loaded() before it asks libxmp about
  // the module or plays it.
  explicit XmpModule(const std::vector<std::uint8_t>& modFile) : context_(xmp_create_context()) {
    loaded_ = xmp_load_module_from_memory(context_, modFile.data(), static_cast<long>(modFile.size())) == 0;
  }
  // A module is released only if it was loaded, but the context is freed in both cases. render()
  // has ended the player by the time this runs.
  ~XmpModule() {
    if (loaded_) {
      xmp_release_module(context_);
    }
    xmp_free_context(context_);
  }
  // Two copies would hold the same context and free it twice.
  XmpModule(const XmpModule&) = delete;
  XmpModule& operator=(const XmpModule&) = delete;

  bool loaded() const { return loaded_; }
  // The handle is not const although the method is, which lets render() take a const XmpModule&
  // and still change the player's state.
  xmp_context context() const { return context_; }

 private:
  xmp_context context_;
  bool loaded_ = false;
};

struct Rendering {
  double rms = 0.0;                                        // of the 16-bit output
  int peak = 0;                                            // the largest magnitude of a 16-bit value
  // A set drops repeats, so its size tells whether the volume moved at all, and its last element
  // is the loudest volume seen.
  std::array<std::set<int>, kModChannels> channelVolumes;  // every volume seen, 0..64
  int startSpeed = 0;
  int startTempo = 0;
};

// Plays the first `seconds` in 20 ms buffers, reading the channel volumes after each; with a
// solo channel the other three are muted.
Rendering render(const XmpModule& module, double seconds, int soloChannel = -1) {
  // Each call starts the player afresh and ends it, so one loaded module can be rendered several
  // times, each time from the beginning. The EXPECTs here record a failure without stopping, and
  // the caller still gets a Rendering.
  Rendering rendering;
  xmp_context context = module.context();
  EXPECT_EQ(xmp_start_player(context, kRenderRateHz, 0), 0);
  // Muting needs a running player, hence after the start. Unmuting is also done explicitly, so
  // nothing depends on which channels an earlier render of the same context had muted.
  for (int channel = 0; channel < kModChannels; ++channel) {
    xmp_channel_mute(context, channel, soloChannel >= 0 && channel != soloChannel ? 1 : 0);
  }
  // 44100 / 50 = 882 frames of 20 ms, times two for stereo: 1764 values, or 3528 bytes. At tempo
  // 125 a tick also lasts 2.5 / 125 = 0.02 s, so each buffer then covers one tick and no volume
  // step is skipped.
  std::vector<std::int16_t> buffer(kRenderRateHz / 50 * 2);
  // Truncates, so up to one buffer of the requested time is left out: 10.0 s gives 500 buffers.
  const int buffers = static_cast<int>(seconds * 50);
  double sumOfSquares = 0.0;
  for (int i = 0; i < buffers; ++i) {
    // The size is given in bytes, hence the factor 2. The last argument, 0, turns off libxmp's
    // loop check, so reaching the end of the song is not reported as an error.
    EXPECT_EQ(xmp_play_buffer(context, buffer.data(), static_cast<int>(buffer.size() * 2), 0), 0);
    for (const std::int16_t value : buffer) {
      // Summed as double because one square can reach 2^30, and an int total would overflow after
      // two of them.
      sumOfSquares += static_cast<double>(value) * value;
      // Widened to int before abs because -32768 has no positive counterpart in 16 bits; the peak
      // can therefore be 32768.
      rendering.peak = std::max(rendering.peak, std::abs(static_cast<int>(value)));
    }
    xmp_frame_info info;
    xmp_get_frame_info(context, &info);
    // Read after the first buffer rather than before it, when the effects of the first row have
    // already set speed and tempo.
    if (i == 0) {
      rendering.startSpeed = info.speed;
      rendering.startTempo = info.bpm;
    }
    for (int channel = 0; channel < kModChannels; ++channel) {
      rendering.channelVolumes[channel].insert(info.channel_info[channel].volume);
    }
  }
  xmp_end_player(context);
  // Divides by the number of values, not frames: both stereo sides went into the sum.
  rendering.rms = std::sqrt(sumOfSquares / (static_cast<double>(buffers) * static_cast<double>(buffer.size())));
  return rendering;
}

TEST(ModComposeIssueSong, LoadsAsAFourChannelModuleOfTwelvePatternsThatPlaysFourMinutes) {
  const ComposedSong song = composeIssueSong();
  const std::vector<std::uint8_t>& file = song.modFile;
  // An assertion that stops the test, since the tag is read from bytes 1080 to 1083. The 1084
  // bytes are the title (20), 31 sample headers of 30, the song length and one more byte, 128
  // orders and the tag (4).
  ASSERT_GT(file.size(), 1084u);
  EXPECT_EQ(std::string(file.begin() + 1080, file.begin() + 1084), "M.K.");
  std::size_t sampleBytes = 0;
  for (const ModSample& sample : song.module.samples) {
    sampleBytes += sample.pcm.size();
  }
  // A pattern takes 64 rows × 4 channels × 4 bytes = 1024 bytes. Equality shows that nothing else
  // is stored between or after the patterns and samples.
  EXPECT_EQ(file.size(), 1084 + song.module.patterns.size() * 1024 + sampleBytes);
  std::set<std::string> distinctPatterns;
  // Slices the encoded file rather than comparing ModPattern objects; equal patterns stored under
  // different numbers collapse into one entry of the set.
  for (std::size_t p = 0; p < song.module.patterns.size(); ++p) {
    distinctPatterns.emplace(file.begin() + 1084 + p * 1024, file.begin() + 1084 + (p + 1) * 1024);
  }
  EXPECT_GE(distinctPatterns.size(), 12u) << "patterns that differ in their bytes";

  const XmpModule module(file);
  ASSERT_TRUE(module.loaded());
  xmp_module_info info;
  xmp_get_module_info(module.context(), &info);
  EXPECT_EQ(info.mod->chn, 4);
  EXPECT_EQ(info.mod->len, static_cast<int>(song.module.orders.size()));
  EXPECT_NE(std::string(info.mod->type).find("M.K."), std::string::npos) << info.mod->type;
  ASSERT_GE(info.num_sequences, 1);
  // libxmp gives the duration in milliseconds, so 240000 is four minutes.
  EXPECT_GE(info.seq_data[0].duration, 240000);
  EXPECT_LE(file.size(), 200u * 1024) << "the browser edition carries the module";
  EXPECT_GE(song.timing.seconds, kMinimumSongSeconds);
  // libxmp's own reckoning of the length agrees with the composer's to the millisecond.
  EXPECT_NEAR(info.seq_data[0].duration, song.timing.seconds * 1000.0, 1.0);
}

TEST(ModComposeIssueSong, EveryChannelIsHeardAndItsVolumeMovesInTheFirstTenSeconds) {
  const ComposedSong song = composeIssueSong();
  const XmpModule module(song.modFile);
  ASSERT_TRUE(module.loaded());

  // Ten seconds are 500 buffers, so each set of volumes has at least one element and rbegin()
  // below can be dereferenced.
  const Rendering mix = render(module, 10.0);
  EXPECT_EQ(mix.startSpeed, 6);
  EXPECT_EQ(mix.startTempo, 125);
  EXPECT_GT(mix.rms, 1000.0);
  for (int channel = 0; channel < kModChannels; ++channel) {
    const std::set<int>& volumes = mix.channelVolumes[channel];
    EXPECT_GT(*volumes.rbegin(), 0) << "channel " << channel + 1 << " is never loud";
    EXPECT_GE(volumes.size(), 2u) << "channel " << channel + 1 << " keeps one volume";
  }
  // The volumes above only show what the player was told to do. Rendering each channel alone shows
  // that its sample really sounds, with a lower threshold than for the mix of all four.
  for (int channel = 0; channel < kModChannels; ++channel) {
    EXPECT_GT(render(module, 10.0, channel).rms, 100.0) << "channel " << channel + 1 << " alone";
  }
}

TEST(ModComposeIssueSong, PlaysItsWholeLengthWithoutClipping) {
  const ComposedSong song = composeIssueSong();
  const XmpModule module(song.modFile);
  ASSERT_TRUE(module.loaded());
  // The length comes from the composer's own timing, so the peak covers the song up to its repeat,
  // less at most one 20 ms buffer.
  const Rendering mix = render(module, song.timing.seconds);
  // libxmp clamps what overflows to the end of the 16-bit range.
  EXPECT_LT(mix.peak, 32767) << "the mix clips";
  EXPECT_GT(mix.peak, 8000) << "the mix is nearly silent";
}

TEST(ModComposeIssueSong, ComposesToTheSameBytesEveryTime) {
  // Two complete runs, each reading the song and samples anew, so a result that varied from run to
  // run would show up as differing bytes.
  EXPECT_EQ(composeIssueSong().modFile, composeIssueSong().modFile);
}

// --- The song file and its checks -------------------------------------------------------------

// A valid song of 32 × 7.68 s; each line is numbered in the comments for the fault table below.
const std::vector<std::string> kSmallSong = {
    "title test song",                     // 1
    "channels d b c l",                    // 2
    "instrument beep beep.wav",            // 3
    "instrument tick tick.wav volume=40",  // 4
    "track t beep",                        // 5
    "    A-2 . tick .:C20",                // 6
    "pattern p",                           // 7
    "    d t",                             // 8
    "order p*32",                          // 9
};

// Sample files for the small song: a looped tone sampled for A-2, a tick for C-3, and files
// that are wrong in one way each.
std::string smallSongSample(const std::string& file) {
  // Eight bytes with a loop from 4 to 8, exactly the end of the sound: an even length and an even
  // loop, as the composer requires. Each branch below spoils or changes just what its file name
  // stands for.
  SampleFile sample;
  sample.pcm = {0, 40, 80, 40, 0, -40, -80, -40};
  // Rounded because the sample stores whole Hz. The composer has to find the note again from this
  // rounded rate, and a hit such as "tick" is then played at that note.
  sample.rateHz = static_cast<int>(std::lround(playbackRateHzOfNote(21)));
  sample.loopStart = 4;
  sample.loopLength = 4;
  if (file == "tick.wav") {
    sample.rateHz = static_cast<int>(std::lround(playbackRateHzOfNote(24)));
    sample.loopLength = 0;
  } else if (file == "odd.wav") {
    // Nine bytes, so the length is odd while the loop still lies inside the sound.
    sample.pcm.push_back(1);
  } else if (file == "rate.wav") {
    sample.rateHz = 10000;
  } else if (file == "text.wav") {
    return "not a sound";
  } else if (file != "beep.wav") {
    // A plain runtime_error, as from a failed read; the fault table expects composeSong to turn it
    // into a SourceError with the line of the instrument.
    throw std::runtime_error(file + ": cannot be read");
  }
  return encodeSampleWav(sample);
}

ComposedSong composeSmallSong(const std::string& text) { return composeSong(text, smallSongSample); }

// Line numbers count from 1, as in SourceError, and 0 leaves the song as it is. The lines are
// taken by value, so the shared kSmallSong stays intact. A replacement may contain newlines, which
// moves the lines after it down.
std::string songText(std::vector<std::string> lines, int lineToReplace = 0, const std::string& replacement = "") {
  if (lineToReplace > 0) {
    lines[static_cast<std::size_t>(lineToReplace - 1)] = replacement;
  }
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

TEST(ModComposeSongFile, ASmallSongBecomesTheCellsItSays) {
  // Track t is four rows long, so channel d plays it at rows 0, 4 and 8. Channel b, the second in
  // the channels line, rests one row and starts it at row 1.
  const ComposedSong song = composeSmallSong(songText(kSmallSong, 8, "    d t t+3 t:C10\n    b . t-12"));
  ASSERT_EQ(song.module.patterns.size(), 1u);
  const ModPattern& pattern = song.module.patterns[0];
  // Notes count semitones from C-1 = 0: A-2 is 12 + 9 = 21, C-3 is 24, and the highest, B-3, is
  // 35.
  const int a2 = 21;
  const int c3 = 24;
  EXPECT_EQ(pattern[0][0].noteIndex, a2);
  EXPECT_EQ(pattern[0][0].sampleNumber, 1);
  EXPECT_EQ(pattern[2][0].noteIndex, c3);  // a hit plays at its own note
  EXPECT_EQ(pattern[2][0].sampleNumber, 2);
  EXPECT_EQ(pattern[3][0].noteIndex, -1);
  EXPECT_EQ(pattern[3][0].effect, 0xC);
  EXPECT_EQ(pattern[3][0].effectParam, 0x20);
  EXPECT_EQ(pattern[4][0].noteIndex, c3);  // t+3: the note moves ...
  EXPECT_EQ(pattern[6][0].noteIndex, c3);  // ... the hit stays
  EXPECT_EQ(pattern[8][0].effect, 0xC);    // t:C10: its notes at volume 16 ...
  EXPECT_EQ(pattern[8][0].effectParam, 0x10);
  EXPECT_EQ(pattern[11][0].effectParam, 0x20);  // ... those with an effect of their own kept
  EXPECT_EQ(pattern[12][0].noteIndex, -1);      // the channel ends after its tracks
  EXPECT_EQ(pattern[1][1].noteIndex, a2 - 12);
  // The first row played starts the song at its speed and tempo.
  EXPECT_EQ(pattern[0][0].effect, 0xF);
  EXPECT_EQ(pattern[0][0].effectParam, 6);
  EXPECT_EQ(pattern[0][1].effect, 0xF);
  EXPECT_EQ(pattern[0][1].effectParam, 125);
  // All 32 repeats refer to the single stored pattern.
  EXPECT_EQ(song.module.orders, std::vector<int>(32, 0));
  EXPECT_NEAR(song.timing.seconds, 32 * 7.68, 1e-9);
  EXPECT_EQ(song.module.title, "test song");
  // The samples as their files hold them, the tick played by name at the note of its rate.
  ASSERT_EQ(song.module.samples.size(), 2u);
  EXPECT_EQ(song.module.samples[0].pcm, (std::vector<std::int8_t>{0, 40, 80, 40, 0, -40, -80, -40}));
  EXPECT_EQ(song.module.samples[0].loopStartBytes, 4u);
  EXPECT_EQ(song.module.samples[0].loopLengthBytes, 4u);
  EXPECT_EQ(song.module.samples[0].volume, 64);
  EXPECT_EQ(song.module.samples[1].volume, 40);
  EXPECT_EQ(song.module.samples[1].loopLengthBytes, 0u);
}

TEST(ModComposeSongFile, PatternsAreNumberedInTheOrderTheyAreFirstPlayed) {
  std::vector<std::string> lines = kSmallSong;
  lines.insert(lines.end() - 1, {"pattern unused", "    d t", "pattern q", "    l t"});
  const ComposedSong song = composeSmallSong(songText(lines, 13, "order q p*31 q"));
  EXPECT_EQ(song.patternNames, (std::vector<std::string>{"q", "p"}));
  // Order q p*31 q has 1 + 31 + 1 = 33 entries. Pattern q is played first and becomes 0 although p
  // is defined before it, and the unused pattern gets no number and is not stored.
  std::vector<int> orders(33, 1);
  orders.front() = orders.back() = 0;
  EXPECT_EQ(song.module.orders, orders);
  EXPECT_EQ(song.module.patterns[0][0][3].noteIndex, 21);
}

TEST(ModComposeSongFile, FaultsStopTheSongWithTheirLineAndReason) {
  struct Case {
    const char* what;
    std::string text;
    int line;
    const char* reason;
  };
  std::vector<std::string> longOrder = kSmallSong;
  longOrder.back() = "order p*100";
  longOrder.push_back("      p*29");
  // Many cases sit just past a limit. A-2*60 .*5 makes 65 rows; C41 is hexadecimal and means
  // volume 65; B20 means order 32 where the last is 31; A-2 moved up by 20 is note 41, above 35;
  // and 31 × 7.68 s = 238.08 s, or 3:58.08.
  const std::vector<Case> cases = {
      {"bad note name", songText(kSmallSong, 6, "    H-2 . tick ."), 6, "'H-2' is not a note name"},
      {"note out of range", songText(kSmallSong, 6, "    C-4"), 6, "outside the notes C-1..B-3"},
      {"unknown instrument on a note", songText(kSmallSong, 6, "    A-2@boop"), 6, "unknown instrument 'boop'"},
      {"unknown instrument as a hit", songText(kSmallSong, 6, "    A-2 bleep"), 6, "unknown instrument 'bleep'"},
      {"unknown instrument of a track", songText(kSmallSong, 5, "track t boop"), 5, "unknown instrument 'boop'"},
      {"note without instrument", songText(kSmallSong, 5, "track t"), 6, "has no instrument"},
      {"track longer than a pattern", songText(kSmallSong, 6, "    A-2*60 .*5"), 6, "track t runs past 64 rows"},
      {"pattern longer than 64 rows", songText(kSmallSong, 8, "    d t*16 t"), 8,
       "pattern p, channel d: more than 64 rows"},
      {"song shorter than four minutes", songText(kSmallSong, 9, "order p*31"), 9,
       "the song plays 3:58.08 before it repeats; it must play at least 4:00.00"},
      {"order list longer than 128", songText(longOrder), 10, "runs past 128 entries"},
      {"effect the composer does not write", songText(kSmallSong, 6, "    A-2:300"), 6,
       "is not one the composer writes"},
      {"volume above 64", songText(kSmallSong, 6, "    A-2:C41"), 6, "louder than"},
      {"break to row 64", songText(kSmallSong, 6, "    A-2:D64"), 6, "D00..D63"},
      {"volume slide both ways", songText(kSmallSong, 6, "    .:A11"), 6, "up and down at once"},
      {"jump past the order list", songText(kSmallSong, 6, "    A-2:B20"), 6, "jumps past the end of the order list"},
      {"unknown track", songText(kSmallSong, 8, "    d tt"), 8, "unknown track 'tt'"},
      {"unknown channel", songText(kSmallSong, 8, "    x t"), 8, "unknown channel 'x'"},
      {"unknown pattern", songText(kSmallSong, 9, "order q*8"), 9, "unknown pattern 'q'"},
      {"transposed out of range", songText(kSmallSong, 8, "    d t+20"), 8, "takes A-2 (line 6) outside C-1..B-3"},
      {"synthesised instrument", songText(kSmallSong, 3, "instrument beep tone cycle=32"), 3,
       "'tone' is not a .wav file inside the song's folder"},
      {"sample outside the song's folder", songText(kSmallSong, 3, "instrument beep ../beep.wav"), 3,
       "'../beep.wav' is not a .wav file inside"},
      {"sample file missing", songText(kSmallSong, 3, "instrument beep gone.wav"), 3, "gone.wav: cannot be read"},
      {"sample file not a WAV", songText(kSmallSong, 3, "instrument beep text.wav"), 3, "text.wav is not a WAV file"},
      {"sample of odd length", songText(kSmallSong, 3, "instrument beep odd.wav"), 3,
       "odd.wav has an odd length or loop"},
      {"sample at no note's rate", songText(kSmallSong, 3, "instrument beep rate.wav"), 3,
       "is sampled at 10000 Hz, the rate of no note"},
      {"unknown key", songText(kSmallSong, 4, "instrument tick tick.wav cycle=3"), 4,
       "'cycle' is not a key of an instrument"},
      {"volume out of range", songText(kSmallSong, 4, "instrument tick tick.wav volume=65"), 4,
       "volume=65 is not 0..64"},
      {"track given an effect other than a volume", songText(kSmallSong, 8, "    d t:037"), 8,
       "a track takes only a volume"},
      {"unknown statement", songText(kSmallSong, 1, "titel test"), 1, "is not a statement"},
      {"indented line without statement", songText(kSmallSong, 2, "  channels d b c l"), 2,
       "an indented line must follow"},
      {"title too long", songText(kSmallSong, 1, "title twenty-one characters"), 1, "a module title holds 20"},
  };
  // Only SourceError is caught. An exception of another type ends the test as failed and the
  // remaining cases are not run.
  for (const Case& c : cases) {
    try {
      composeSmallSong(c.text);
      ADD_FAILURE() << c.what << ": composed without complaint";
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), c.line) << c.what << ": " << error.what();
      // Looks for part of the message, so the table fixes the telling words and not the whole
      // text.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

// --- Timing ----------------------------------------------------------------------------------

TEST(ModComposeTiming, FollowsSpeedTempoBreaksAndJumps) {
  // An effect is placed by order and row only; the loop below puts it in the second channel, so
  // the timing cannot get by with reading the first channel alone.
  struct Effect {
    int order;  // the pattern of that order entry (each order has its own pattern)
    int row;
    int effect;
    int param;
  };
  struct Case {
    const char* what;
    int orders;
    std::vector<Effect> effects;
    int rowsPlayed;
    double seconds;
    int repeatOrder;
  };
  // A tick lasts 2.5 / tempo seconds and a row lasts as many ticks as the speed: 6 × 2.5 / 125 =
  // 0.12.
  const double row = 0.12;  // speed 6 at 125 beats a minute
  // F below 0x20 sets the speed, from there on the tempo: 0x50 is tempo 80, whose rows last 6 ×
  // 2.5 / 80 = 0.1875 s. A row with a break or jump is itself played in full, so a break on row 15
  // counts 16 rows. The parameter of D is read as decimal digits: 0x32 is row 32, which leaves
  // rows 32 to 63, 32 rows. Counting stops where the song would repeat, and repeatOrder names the
  // order entry it returns to.
  const std::vector<Case> cases = {
      {"plain pattern", 1, {}, 64, 64 * row, 0},
      {"speed 3", 1, {{0, 0, 0xF, 3}}, 64, 64 * 0.06, 0},
      {"tempo 80 from row 32", 1, {{0, 32, 0xF, 0x50}}, 64, 32 * row + 32 * 6 * 2.5 / 80, 0},
      {"break on row 15", 2, {{0, 15, 0xD, 0x00}}, 16 + 64, 80 * row, 0},
      {"break to row 32 (decimal)", 2, {{0, 0, 0xD, 0x32}}, 1 + 32, 33 * row, 0},
      {"jump back to the start", 2, {{1, 31, 0xB, 0}}, 64 + 32, 96 * row, 0},
      {"jump that loops the second order", 2, {{1, 63, 0xB, 1}}, 128, 128 * row, 1},
  };
  for (const Case& c : cases) {
    ModModule module;
    module.patterns.resize(static_cast<std::size_t>(c.orders));
    for (int order = 0; order < c.orders; ++order) {
      module.orders.push_back(order);
    }
    for (const Effect& e : c.effects) {
      ModCell& cell = module.patterns[static_cast<std::size_t>(e.order)][static_cast<std::size_t>(e.row)][1];
      // Only the effect is set; the note and sample keep their defaults, as timing does not depend
      // on them.
      cell.effect = e.effect;
      cell.effectParam = e.param;
    }
    const SongTiming timing = measureSongTiming(module);
    EXPECT_EQ(timing.rowsPlayed, c.rowsPlayed) << c.what;
    EXPECT_NEAR(timing.seconds, c.seconds, 1e-9) << c.what;
    EXPECT_EQ(timing.repeatOrder, c.repeatOrder) << c.what;
  }
}

// --- One channel alone ------------------------------------------------------------------------

TEST(ModComposeSolo, KeepsOneChannelAndTheEffectsThatSteerTheSong) {
  // Channel numbers count from 0 here, so 3 keeps the last one. Speed, break and jump are placed
  // in the channels to be silenced, because dropping them would change the length of the solo
  // song.
  ModModule module;
  module.patterns.resize(2);
  module.orders = {0, 1};
  ModPattern& first = module.patterns[0];
  first[0] = {ModCell{21, 1, 0xF, 3}, ModCell{9, 2, 0xC, 0x20}, ModCell{24, 3, 0x0, 0x37}, ModCell{28, 4, 0x4, 0x52}};
  first[10][1] = ModCell{12, 2, 0xD, 0x00};  // the break plays 11 rows of the first pattern
  // Jumps to order 1, which is the one playing, so the song repeats there after rows 0 to 5. With
  // the 11 rows before the break that makes 17 rows; row 7 below is never reached but must still
  // be kept.
  module.patterns[1][5][2] = ModCell{-1, 0, 0xB, 0x01};
  module.patterns[1][7][3] = ModCell{30, 4, 0xA, 0x01};

  const ModModule solo = soloChannel(module, 3);
  const ModPattern& soloFirst = solo.patterns[0];
  EXPECT_EQ(soloFirst[0][0].noteIndex, -1);  // notes and volumes of the others go ...
  EXPECT_EQ(soloFirst[0][0].sampleNumber, 0);
  EXPECT_EQ(soloFirst[0][1].effect, 0);
  EXPECT_EQ(soloFirst[0][2].effect, 0);
  EXPECT_EQ(soloFirst[0][0].effect, 0xF);  // ... their speed, break and jump stay
  EXPECT_EQ(soloFirst[0][0].effectParam, 3);
  EXPECT_EQ(soloFirst[10][1].noteIndex, -1);
  EXPECT_EQ(soloFirst[10][1].effect, 0xD);
  EXPECT_EQ(solo.patterns[1][5][2].effect, 0xB);
  EXPECT_EQ(soloFirst[0][3].noteIndex, 28);  // the channel itself is untouched
  EXPECT_EQ(soloFirst[0][3].effect, 0x4);
  EXPECT_EQ(solo.patterns[1][7][3].effect, 0xA);

  // Equal timing means that a channel on its own stays in step with the full song.
  const SongTiming whole = measureSongTiming(module);
  const SongTiming alone = measureSongTiming(solo);
  EXPECT_EQ(alone.rowsPlayed, whole.rowsPlayed);
  EXPECT_DOUBLE_EQ(alone.seconds, whole.seconds);
  EXPECT_EQ(alone.repeatOrder, whole.repeatOrder);
  // Valid channels are 0..3, so kModChannels is the first one refused.
  EXPECT_THROW(soloChannel(module, kModChannels), std::invalid_argument);
}

// --- The file format -------------------------------------------------------------------------

TEST(ModComposeFormat, WritesHeadersCellsAndSamplesWhereTrackersReadThem) {
  ModModule module;
  module.title = "format";
  // Eighteen samples, so that one has a number above 15, which no longer fits in a single nibble
  // of the cell.
  module.samples.resize(18);
  module.samples[0] = {"once", {0, 0, 5, -5}, 40, 0, 0};
  module.samples[17] = {"looped", {1, 2, 3, 4, 5, 6}, 64, 2, 4};
  module.patterns.resize(2);
  module.patterns[1][3][2] = ModCell{35, 18, 0xC, 0x20};  // B-3, sample 18, C20
  module.orders = {1, 0, 1};
  const std::vector<std::uint8_t> file = encodeModFile(module);

  ASSERT_EQ(file.size(), 1084u + 2 * 1024 + 4 + 6);
  // The length 7 is given because a plain literal would end at the zero byte, and the zero that
  // pads the title would not be compared.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 7), std::string("format\0", 7));
  // Headers are 30 bytes each and follow the 20-byte title; sample counts from 0, although cells
  // number samples from 1. Two-byte fields put the high byte first, hence the × 256 at the uses.
  const auto header = [&](int sample, int offset) { return file[20 + 30 * sample + offset]; };
  EXPECT_EQ(std::string(file.begin() + 20, file.begin() + 24), "once");
  // Lengths and loops are stored in words of two bytes: 4 bytes become 2, and the 6-byte sample
  // below becomes 3 with its loop at 2 / 2 = 1. This is why odd lengths are refused.
  EXPECT_EQ(header(0, 22) * 256 + header(0, 23), 2);  // length in words
  EXPECT_EQ(header(0, 25), 40);                       // volume
  EXPECT_EQ(header(0, 28) * 256 + header(0, 29), 1);  // one-word loop: plays once
  EXPECT_EQ(header(17, 22) * 256 + header(17, 23), 3);
  EXPECT_EQ(header(17, 26) * 256 + header(17, 27), 1);  // loop start in words
  EXPECT_EQ(header(17, 28) * 256 + header(17, 29), 2);  // loop length in words
  EXPECT_EQ(file[950], 3);                              // song length
  // The fourth value lies past the three orders and shows that the unused part of the table is
  // filled with zeros.
  EXPECT_EQ((std::vector<int>{file[952], file[953], file[954], file[955]}), (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(std::string(file.begin() + 1080, file.begin() + 1084), "M.K.");
  // Pattern 1, row 3, channel 3: the sample number's high nibble shares a byte with the period.
  const std::size_t cell = 1084 + 1024 + 3 * 16 + 2 * 4;
  // Sample 18 is 0x12: the 1 goes into the top of the first byte, the 2 into the top of the third,
  // next to effect C. The period of B-3, 113, fits in the second byte, so the low half of the
  // first is 0.
  EXPECT_EQ((std::vector<int>{file[cell], file[cell + 1], file[cell + 2], file[cell + 3]}),
            (std::vector<int>{0x10, 113, 0x2C, 0x20}));
  // Samples start right after the two patterns. Their bytes are signed, so -5 is stored as 256 - 5
  // = 0xFB.
  EXPECT_EQ((std::vector<int>{file[1084 + 2048 + 2], file[1084 + 2048 + 3]}), (std::vector<int>{5, 0xFB}));
}

TEST(ModComposeFormat, RefusesWhatPlayersWouldMisread) {
  ModModule module;
  module.patterns.resize(2);
  module.orders = {0};  // pattern 1 stored but never ordered: players would read its bytes as samples
  EXPECT_THROW(encodeModFile(module), std::invalid_argument);
  // Both patterns are ordered from here on, so the exceptions that follow can only come from the
  // samples.
  module.orders = {0, 1};
  module.samples = {{"odd", {1, 2, 3}, 64, 0, 0}};
  EXPECT_THROW(encodeModFile(module), std::invalid_argument);
  module.samples = {{"loop past end", {1, 2, 3, 4}, 64, 2, 4}};
  EXPECT_THROW(encodeModFile(module), std::invalid_argument);
  // The loop ends at 2 + 2 = 4, exactly the length of the sound, which is still allowed; the case
  // before it ended at 6.
  module.samples = {{"fine", {1, 2, 3, 4}, 64, 2, 2}};
  EXPECT_NO_THROW(encodeModFile(module));
}

// --- Sample files ---------------------------------------------------------------------------

TEST(ModComposeSampleFile, KeepsSoundLoopRateAndSourceThroughAWav) {
  // Includes 127 and -128, the ends of the signed range, and a loop that runs to the very last
  // byte.
  const std::vector<SampleFile> samples = {
      {{0, 1, -1, 127, -128, 5}, 16574, 2, 4, "FluidR3_GM.sf2 bank 0 program 81"},
      {{3, -3}, 8287, 0, 0, "odd comment"},  // plays once; the comment pads its chunk
  };
  for (const SampleFile& sample : samples) {
    const std::string wav = encodeSampleWav(sample);
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    const SampleFile back = decodeSampleWav(wav);
    EXPECT_EQ(back.pcm, sample.pcm);
    EXPECT_EQ(back.rateHz, sample.rateHz);
    EXPECT_EQ(back.loopStart, sample.loopStart);
    EXPECT_EQ(back.loopLength, sample.loopLength);
    EXPECT_EQ(back.comment, sample.comment);
  }
  // Unsigned bytes, as WAV holds 8 bits: silence is 0x80.
  const std::string wav = encodeSampleWav(samples[1]);
  // The length 10 keeps the zero bytes in the search string: the chunk name, its size 2 in four
  // bytes with the low byte first, and then 3 + 128 = 0x83 and -3 + 128 = 0x7D.
  EXPECT_NE(wav.find(std::string("data\x02\0\0\0\x83\x7d", 10)), std::string::npos);
}

TEST(ModComposeSampleFile, RefusesWhatIsNotAnEightBitMonoSample) {
  SampleFile sample{{1, 2, 3, 4}, 8287, 0, 0, ""};
  std::string sixteenBit = encodeSampleWav(sample);
  // The RIFF header takes 12 bytes and the head of the format chunk 8, and the bits per sample are
  // 14 bytes into its data: 12 + 8 + 14 = 34. This holds as long as the encoder writes the format
  // chunk first.
  sixteenBit[34] = 16;  // bits per sample in the format chunk
  SampleFile loopPastEnd = sample;
  loopPastEnd.loopStart = 2;
  loopPastEnd.loopLength = 4;
  std::string truncated = encodeSampleWav(sample);
  // Cutting the end leaves the chunk sizes as they were, so the last chunk claims more bytes than
  // remain.
  truncated.resize(truncated.size() - 3);
  // The looped case is encoded here, outside the try below: the encoder has to write a loop of 2 +
  // 4 = 6 in 4 bytes of sound, and refusing it is left to the decoder.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"RIFX", "is not a WAV file"},
      {sixteenBit, "is not 8-bit mono PCM"},
      {encodeSampleWav(loopPastEnd), "has a loop that runs past its sound"},
      {truncated, "runs past the end of the file"},
  };
  for (const auto& [bytes, reason] : cases) {
    try {
      decodeSampleWav(bytes);
      ADD_FAILURE() << reason << ": read without complaint";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace quill::tools
