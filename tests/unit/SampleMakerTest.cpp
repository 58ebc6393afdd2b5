/*
 * Checks how samples for the song are made, from the arithmetic of shaping a sound, through
 * reading the recipe text, to the sample files kept beside the music. The shaping tests use
 * computed sines, so their expected levels, lengths and steps can be worked out by hand. The song
 * test reads the kept files and needs no synthesizer. The tests that render from a SoundFont are
 * built only with FluidSynth and skip themselves when the SoundFont is absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/SourceError.h"
#include "core/ToolFiles.h"
#include "modcompose/ModModule.h"
#include "modcompose/SampleFile.h"
#include "modcompose/SongText.h"
#include "samplemaker/SampleRecipe.h"
#include "samplemaker/SampleShaping.h"
#ifdef QUILL_HAVE_FLUIDSYNTH
#include "samplemaker/SampleMaking.h"
#endif

namespace quill::tools {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The phase starts at zero and level is the peak, so sample i can be predicted exactly from i /
// rateHz. A fractional sample count is cut down to a whole one.
std::vector<float> sine(double hz, double rateHz, double seconds, double level = 1.0) {
  std::vector<float> sound(static_cast<std::size_t>(rateHz * seconds));
  for (std::size_t i = 0; i < sound.size(); ++i) {
    sound[i] = static_cast<float>(level * std::sin(2 * kPi * hz * static_cast<double>(i) / rateHz));
  }
  return sound;
}

// Covers from up to but not including to, which must be the larger, since their difference is the
// divisor. A sine of peak 1 gives about 0.707 over many periods.
double rms(const std::vector<float>& sound, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    sum += static_cast<double>(sound[i]) * sound[i];
  }
  return std::sqrt(sum / static_cast<double>(to - from));
}

// --- Shaping ---------------------------------------------------------------------------------

TEST(SampleMakerShaping, ResamplingKeepsWhatTheNewRateHoldsAndDropsWhatItCannot) {
  const double to = playbackRateHzOfNote(24);  // C-3, 16574 Hz
  const std::vector<float> kept = resample(sine(1000.0, 44100.0, 0.5), 44100.0, to);
  EXPECT_NEAR(static_cast<double>(kept.size()), 0.5 * to, 1.0);
  // About 4143 of 8287 samples. The window of 2000 to either side stays clear of both ends, where
  // a resampling filter has input on one side only.
  const std::size_t middle = kept.size() / 2;
  EXPECT_NEAR(rms(kept, middle - 2000, middle + 2000), std::sqrt(0.5), 0.01);
  // The 1000 Hz sine at the new rate, sample by sample.
  for (std::size_t i = middle; i < middle + 50; ++i) {
    EXPECT_NEAR(kept[i], std::sin(2 * kPi * 1000.0 * static_cast<double>(i) / to), 0.01) << i;
  }
  // 12 kHz lies above the new Nyquist frequency (8287 Hz): it must not fold back.
  const std::vector<float> dropped = resample(sine(12000.0, 44100.0, 0.5), 44100.0, to);
  // Folded back, the tone would appear at 16574 - 12000 = 4574 Hz with an rms near 0.7. The middle
  // found above still holds, because input length and rates are the same.
  EXPECT_LT(rms(dropped, middle - 2000, middle + 2000), 0.003);
}

TEST(SampleMakerShaping, LoopsSpanWholePeriodsInAnEvenNumberOfBytes) {
  struct Case {
    double loopSamples;
    double period;
  };
  // Whole periods and an even length pull against each other. For a period of 31.7 and 500 samples
  // wanted, 16 periods are 507.2 samples, which misses both 506 and 508 by more than the 0.35
  // allowed, so the length has to move further from the wish.
  for (const Case c : {Case{3000.0, 63.35}, Case{1000.0, 254.0}, Case{500.0, 31.7}, Case{4800.0, 26.3}}) {
    const LoopPlace loop = placeLoop(20000, c.loopSamples, c.period);
    // MOD files count sample lengths and loops in two-byte words, so an odd length could not be
    // stored.
    EXPECT_EQ(loop.length % 2, 0u);
    EXPECT_EQ(loop.start + loop.length, 20000u);
    const double periods = static_cast<double>(loop.length) / c.period;
    // The distance to the nearest whole number of periods, turned back into samples by multiplying
    // with the period.
    EXPECT_LT(std::fabs(periods - std::round(periods)) * c.period, 0.35)
        << c.period << ": " << loop.length << " samples";
    EXPECT_NEAR(static_cast<double>(loop.length), c.loopSamples, 25 * c.period);
  }
}

TEST(SampleMakerShaping, ALoopedSampleJumpsBackWithoutAStepAndAHitEndsFaded) {
  SampleRecipe recipe;
  recipe.keys = {69};  // 440 Hz
  recipe.noteIndex = 24;
  recipe.lengthMs = 400.0;
  recipe.loopMs = 100.0;
  recipe.crossfadeMs = 20.0;
  // A tone whose level wanders, so that only the seam's blend can make the jump smooth.
  std::vector<float> wandering = sine(440.0, 44100.0, 0.5);
  for (std::size_t i = 0; i < wandering.size(); ++i) {
    wandering[i] *= static_cast<float>(0.6 + 0.4 * std::sin(static_cast<double>(i) / 3000.0));
  }
  const SampleFile looped = shapeSample(recipe, wandering, 44100.0);
  ASSERT_GT(looped.loopLength, 0u);
  // The loop runs to the last sample, so playback jumps from the very end back to loopStart.
  EXPECT_EQ(looped.loopStart + looped.loopLength, looped.pcm.size());
  EXPECT_EQ(looped.rateHz, 16574);
  const int loudest = *std::max_element(looped.pcm.begin(), looped.pcm.end());
  EXPECT_EQ(loudest, 127);
  // This is the jump a player makes at the seam. The bound comes from the steepest slope of the
  // sine: 127 * 2 * pi * 440 / 16574 is about 21.
  const int step = std::abs(looped.pcm.back() - looped.pcm[looped.loopStart]);
  EXPECT_LE(step, 20) << "a 440 Hz sine at 16574 Hz steps at most 21 per sample at full scale";

  // The same recipe now describes a hit: no loop, and a fade at its end. Its length still asks for
  // 400 ms, so the shorter result below comes from cutting the silence.
  recipe.loopMs = 0.0;
  recipe.fadeMs = 10.0;
  std::vector<float> hit = sine(440.0, 44100.0, 0.5);
  std::fill(hit.begin() + 4410, hit.end(), 0.0f);  // 100 ms of sound, then silence
  const SampleFile once = shapeSample(recipe, hit, 44100.0);
  EXPECT_EQ(once.loopLength, 0u);
  EXPECT_NEAR(static_cast<double>(once.pcm.size()), 0.1 * 16574, 4.0) << "the silence is cut";
  EXPECT_EQ(once.pcm.size() % 2, 0u);
  EXPECT_LE(std::abs(once.pcm.back()), 1);

  recipe.drive = 4.0;  // soft clipping: the peak stays, the sound grows
  const SampleFile driven = shapeSample(recipe, hit, 44100.0);
  double plain = 0.0;
  double louder = 0.0;
  // These 1000 samples are about 60 ms of the 100 ms hit and end before its 10 ms fade begins.
  // Both versions peak at 127, so a larger sum means a fuller wave, not a higher peak.
  for (std::size_t i = 0; i < 1000; ++i) {
    plain += std::abs(once.pcm[i]);
    louder += std::abs(driven.pcm[i]);
  }
  EXPECT_GT(louder, plain * 1.3);
  EXPECT_EQ(*std::max_element(driven.pcm.begin(), driven.pcm.end()), 127);
}

// --- The recipe ------------------------------------------------------------------------------

TEST(SampleMakerRecipe, ReadsSamplesAndStopsAtAFaultWithItsLine) {
  const SampleRecipeBook book = parseSampleRecipes(
      "soundfont FluidR3_GM.sf2\n"
      "# a comment\n"
      "sample chord bank=0 program=48 keys=57,60,64 note=A-1\n"
      "    length_ms=1600 loop_ms=700 crossfade_ms=200 velocity=90 drive=1.5\n");
  EXPECT_EQ(book.soundFont, "FluidR3_GM.sf2");
  ASSERT_EQ(book.samples.size(), 1u);
  const SampleRecipe& chord = book.samples[0];
  EXPECT_EQ(chord.keys, (std::vector<int>{57, 60, 64}));
  // Notes are counted in semitones from C-1 as 0, so A-1 is 9 and C-3 is 24.
  EXPECT_EQ(chord.noteIndex, 9);
  EXPECT_EQ(chord.velocity, 90);
  EXPECT_DOUBLE_EQ(chord.loopMs, 700.0);
  EXPECT_DOUBLE_EQ(chord.drive, 1.5);

  const std::string head = "soundfont FluidR3_GM.sf2\n";
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {head + "sample a keys=60 pitch=3\n", 2, "'pitch' is not a key of a sample"},
      {head + "sample a keys=60 bank=129\n", 2, "bank=129 is not a number in 0..128"},
      {head + "sample a keys=60,300\n", 2, "keys=300 is not a number in 0..127"},
      {head + "sample a program=3\n", 2, "sample a strikes no keys"},
      {head + "sample a keys=60 length_ms=100 loop_ms=80\n", 2, "must fit in length_ms"},
      {head + "sample a keys=60\nsample a keys=61\n", 3, "sample a is defined twice"},
      {"sample a keys=60\n", 0, "the recipe names no soundfont"},
      {head + "    keys=60\n", 2, "an indented line must follow a sample"},
  };
  for (const auto& [text, line, reason] : cases) {
    try {
      parseSampleRecipes(text);
      ADD_FAILURE() << reason << ": read without complaint";
    } catch (const SourceError& error) {
      EXPECT_EQ(error.line(), line) << error.what();
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
}

// --- The music's samples ---------------------------------------------------------------------

SampleRecipeBook musicRecipes() {
  return parseSampleRecipes(readWholeFile(std::string(QUILL_MUSIC_DIR) + "/samples.txt"));
}

// Every instrument of the song is a sample the recipe makes, from the SoundFont.
TEST(SampleMakerMusic, TheSongPlaysOnlySamplesTheRecipeMakes) {
  const SampleRecipeBook book = musicRecipes();
  std::set<std::string> made;
  for (const SampleRecipe& recipe : book.samples) {
    // Spelled as the song spells its instrument files, relative to the music folder, so the two
    // can be compared as plain strings.
    made.insert("samples/" + recipe.name + ".wav");
  }
  const SongSource song = parseSongText(readWholeFile(QUILL_MUSIC_SONG_PATH));
  // Without instruments the loop below would check nothing and the test would pass.
  ASSERT_FALSE(song.instruments.empty());
  for (const InstrumentSource& instrument : song.instruments) {
    // Looks one way only: a recipe sample that the song never plays is not reported.
    EXPECT_EQ(made.count(instrument.file), 1u) << instrument.name << ": " << instrument.file;
    const SampleFile sample = decodeSampleWav(readWholeFile(std::string(QUILL_MUSIC_DIR) + "/" + instrument.file));
    // An rfind limited to position 0 tests for a prefix. The file's comment must begin with the
    // SoundFont the recipe names, which ties the file to it.
    EXPECT_EQ(sample.comment.rfind(book.soundFont + " bank ", 0), 0u) << sample.comment;
  }
}

#ifdef QUILL_HAVE_FLUIDSYNTH

// Skipping in SetUp keeps the test body from running, so no renderer is built on a path that does
// not exist.
class SampleMakerSoundFont : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QUILL_SOUNDFONT)) {
      GTEST_SKIP() << "no SoundFont at " << QUILL_SOUNDFONT << " (Debian: fluid-soundfont-gm)";
    }
  }
};

TEST_F(SampleMakerSoundFont, TheCommittedSamplesAreWhatTheRecipeMakes) {
  FluidRenderer renderer(QUILL_SOUNDFONT);
  const std::vector<std::string> faults =
      checkSampleFolder(musicRecipes(), renderer, std::string(QUILL_MUSIC_DIR) + "/samples");
  // Each fault becomes a failure of its own, so one run lists every sample that needs making
  // again.
  for (const std::string& fault : faults) {
    ADD_FAILURE() << fault << " (cmake --build build --target quill_remake_music_samples)";
  }
}

TEST_F(SampleMakerSoundFont, AFolderIsCheckedForChangedMissingAndStraySamples) {
  const SampleRecipeBook book = parseSampleRecipes(
      "soundfont FluidR3_GM.sf2\n"
      "sample kick bank=128 program=0 keys=36 note=C-3 length_ms=200\n"
      "sample tone bank=0 program=0 keys=60 note=C-3 length_ms=300 loop_ms=100 crossfade_ms=20\n"
      "sample hat bank=128 program=0 keys=42 note=F-3 length_ms=60\n");
  FluidRenderer renderer(QUILL_SOUNDFONT);
  const std::string folder = testing::TempDir() + "quill-sample-folder";
  // Clears what an interrupted earlier run may have left, since a leftover file would be reported
  // as a stray.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const SampleRecipe& recipe : book.samples) {
    writeFileIfChanged(folder + "/" + recipe.name + ".wav", encodeSampleWav(makeSample(book, recipe, renderer)));
  }
  // The untouched folder must give no faults, or those found after the damage below would prove
  // little.
  EXPECT_TRUE(checkSampleFolder(book, renderer, folder).empty());
  // The same recipe twice gives the same bytes.
  EXPECT_EQ(encodeSampleWav(makeSample(book, book.samples[1], renderer)), readWholeFile(folder + "/tone.wav"));

  std::string kick = readWholeFile(folder + "/kick.wav");
  // Flips one bit and keeps the size, so only a comparison of contents can notice it.
  kick[kick.size() / 2] = static_cast<char>(kick[kick.size() / 2] ^ 1);
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // folder is checked. Binary mode keeps them from being translated.
  std::ofstream(folder + "/kick.wav", std::ios::binary) << kick;
  std::filesystem::remove(folder + "/hat.wav");
  std::ofstream(folder + "/snare.wav", std::ios::binary) << "stray";
  const std::vector<std::string> faults = checkSampleFolder(book, renderer, folder);
  // The order is part of the check: faults of the recipe's samples in recipe order, then the stray
  // file. The intact tone.wav adds no entry.
  EXPECT_EQ(faults,
            (std::vector<std::string>{folder + "/kick.wav: differs from what the recipe makes",
                                      folder + "/hat.wav: missing", folder + "/snare.wav: no recipe makes it"}));
  std::filesystem::remove_all(folder);
}

#endif

}  // namespace
}  // namespace quill::tools
