// The music driver's pieces on their own: the set-up words, the speaker's
// quantiser and filters, the card output's volume and rate conversion, the
// channel level and the module name in the caller's segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "driver/CardOutput.h"
#include "driver/ChannelLevel.h"
#include "driver/ModuleFile.h"
#include "driver/ModulePlayer.h"
#include "driver/SpeakerOutput.h"
#include "driver/SpeakerSetup.h"
#include "support/TempFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <xmp.h>

#include <cstdio>
#include <cstring>

#include "support/EnvironmentSetting.h"
#endif

namespace quill::driver {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kDeviceRateHz = 44100;

// --- Set-up words ---

struct SetupCase {
  const char* what;
  std::array<std::uint16_t, 5> words;
  bool isSpeaker;
  int mixingRateHz;  // rounded, when a speaker set-up
};

// The expected rates follow from one clock divided by words[1] times words[2]: 15909 * 75 and
// 20223 * 59 both come to about 1.193 million, the PC timer's clock. So 75 with two pulses gives
// 7955 Hz, and with four about 3977 Hz, just under the 4000 Hz floor. The last two words are the
// filter corners, the high one in kHz and the low one in Hz, which is why 1 and 1000 count as
// equal and are refused.
TEST(DriverSpeakerSetup, DecodesTheFiveWords) {
  const SetupCase cases[] = {
      {"slow computer", {4, 75, 1, 7, 220}, true, 15909},
      {"faster computer", {4, 59, 1, 7, 220}, true, 20223},
      {"the image's initial words", {0, 0, 0, 0, 0}, false, 0},
      {"no amplification", {0, 75, 1, 7, 220}, false, 0},
      {"amplification above 16 quarters", {17, 75, 1, 7, 220}, false, 0},
      {"divisor giving more than 44100 Hz", {4, 27, 1, 7, 220}, false, 0},
      {"smallest usable divisor", {4, 28, 1, 7, 220}, true, 42614},
      {"two pulses per sample halve the mixing rate", {4, 75, 2, 7, 220}, true, 7955},
      {"mixing rate below 4000 Hz", {4, 75, 4, 7, 220}, false, 0},
      {"no pulses per sample", {4, 75, 0, 7, 220}, false, 0},
      {"no high corner", {4, 75, 1, 0, 220}, false, 0},
      {"high corner above 20 kHz", {4, 75, 1, 21, 220}, false, 0},
      {"no low corner", {4, 75, 1, 7, 0}, true, 15909},
      {"low corner not below the high one", {4, 75, 1, 1, 1000}, false, 0},
  };
  for (const SetupCase& c : cases) {
    const std::optional<SpeakerSetup> setup = decodeSpeakerSetup(c.words);
    // ASSERT ends the whole test at the first wrong verdict, so the setup is dereferenced below
    // only when one was expected and is there.
    ASSERT_EQ(setup.has_value(), c.isSpeaker) << c.what;
    if (!setup) continue;
    EXPECT_EQ(std::lround(setup->mixingRateHz()), c.mixingRateHz) << c.what;
    // The timer divisor is also the number of pulse widths the speaker can produce, so a faster
    // mixing rate costs amplitude resolution.
    EXPECT_EQ(setup->levels(), c.words[1]) << c.what;
  }
}

// --- Speaker output ---

TEST(DriverSpeakerOutput, QuantisesToExactlyTheTimersLevels) {
  // 75 and 59 are odd and have a natural middle level; 28 and 2 are even, so a grid symmetric
  // about zero would have no level at 0. The silence check below holds for both kinds.
  for (const int levels : {75, 59, 28, 2}) {
    std::set<double> seen;
    double previous = -2.0;
    // The sweep covers -1 to 1 in steps of 0.0001. At 75 levels a step is 2/74, about 270 inputs
    // wide, so no level can be skipped over.
    for (int i = 0; i <= 20000; ++i) {
      const double value = SpeakerOutput::quantise(-1.0 + i / 10000.0, levels);
      EXPECT_GE(value, previous) << "levels " << levels;
      previous = value;
      // The set compares doubles exactly, so each level must come back as the very same value for
      // every input that maps to it; rounding noise would raise the count.
      seen.insert(value);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(levels));
    EXPECT_EQ(SpeakerOutput::quantise(0.0, levels), 0.0) << "silence stays silent with " << levels << " levels";
  }
}

// A mono source of a sine at the given rate, amplitude as a fraction of full scale.
MonoSource sineSource(double frequencyHz, double amplitude, double rateHz) {
  // The running index n lives in the closure, so the phase continues from one block to the next.
  // rateHz must be the rate at which the source is read, which for the speaker is the mixing rate
  // and not the device rate; otherwise the tone has the wrong pitch.
  return [=, n = 0](std::int16_t* samples, std::size_t count) mutable {
    for (std::size_t i = 0; i < count; ++i, ++n) {
      samples[i] =
          static_cast<std::int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * kPi * frequencyHz * n / rateHz)));
    }
  };
}

double rms(const std::vector<std::int16_t>& stereo, std::size_t skipFrames) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = 2 * skipFrames; i < stereo.size(); ++i, ++count) sum += double(stereo[i]) * stereo[i];
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

std::vector<std::int16_t> speakerRender(const SpeakerSetup& setup, MonoSource source, std::size_t frames,
                                        float gain = 1.0f) {
  // A single SpeakerOutput serves the whole run, so its state carries over between the 1000-frame
  // blocks, and a final shorter block is cut to what is left of the buffer.
  SpeakerOutput speaker(setup, kDeviceRateHz);
  std::vector<std::int16_t> out(2 * frames);
  for (std::size_t done = 0; done < frames; done += 1000) {
    speaker.render(source, gain, gain, out.data() + 2 * done, std::min<std::size_t>(1000, frames - done));
  }
  return out;
}

TEST(DriverSpeakerOutput, AToneSmallerThanHalfAPulseStepIsLost) {
  const SpeakerSetup slow = *decodeSpeakerSetup({4, 75, 1, 7, 220});
  // Levels lie 2 / (levels - 1) apart on the range -1 to 1, so half a step is 1/74 here, about 443
  // in 16-bit units. The quiet tone peaks near 398 and rounds to the zero level throughout; the
  // audible one peaks at one and a half steps and reaches the neighbouring levels.
  const double halfStep = 1.0 / (slow.levels() - 1);
  const std::vector<std::int16_t> quiet =
      speakerRender(slow, sineSource(440, 0.9 * halfStep, slow.mixingRateHz()), 20000);
  EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](std::int16_t s) { return s == 0; }));
  const std::vector<std::int16_t> audible =
      speakerRender(slow, sineSource(440, 3 * halfStep, slow.mixingRateHz()), 20000);
  EXPECT_GT(rms(audible, 5000), 300.0);
}

// A filter is 3 dB down at its corner, hence the division by the square root of 2 at 7000 and 220
// Hz. The outer limits demand more than first-order slopes, which alone would leave about 0.50 at
// 12 kHz and 0.26 at 60 Hz.
TEST(DriverSpeakerOutput, TheConePassesTheMiddleAndCutsHighAndLow) {
  // A fast pulse rate (42.6 kHz), so that the tones are not limited by the mixing rate.
  const SpeakerSetup setup = *decodeSpeakerSetup({4, 28, 1, 7, 220});
  const auto level = [&](double frequencyHz) {
    return rms(speakerRender(setup, sineSource(frequencyHz, 0.5, setup.mixingRateHz()), 30000), 10000);
  };
  const double middle = level(1000);
  EXPECT_NEAR(middle, 0.5 * 32767 / std::sqrt(2.0), 0.15 * middle) << "1 kHz passes at about its own level";
  EXPECT_NEAR(level(7000), middle / std::sqrt(2.0), 0.1 * middle) << "the high corner";
  EXPECT_LT(level(12000), 0.15 * middle);
  EXPECT_NEAR(level(220), middle / std::sqrt(2.0), 0.1 * middle) << "the low corner";
  EXPECT_LT(level(60), 0.15 * middle);
}

TEST(DriverSpeakerOutput, PlaysMonoOnBothChannelsAndFollowsTheGain) {
  const SpeakerSetup fast = *decodeSpeakerSetup({4, 59, 1, 7, 220});
  const std::vector<std::int16_t> full = speakerRender(fast, sineSource(800, 0.6, fast.mixingRateHz()), 20000);
  // Each run gets a fresh source and speaker, so both start at phase zero and differ in gain
  // alone.
  const std::vector<std::int16_t> half = speakerRender(fast, sineSource(800, 0.6, fast.mixingRateHz()), 20000, 0.5f);
  for (std::size_t i = 0; i < full.size(); i += 2) ASSERT_EQ(full[i], full[i + 1]);
  EXPECT_NEAR(rms(half, 5000) / rms(full, 5000), 0.5, 0.03);
  const std::vector<std::int16_t> silent = speakerRender(fast, sineSource(800, 0.6, fast.mixingRateHz()), 5000, 0.0f);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](std::int16_t s) { return s == 0; }));
}

// --- Card output ---

StereoSource stereoRamp() {
  return [n = 0](std::int16_t* frames, std::size_t count) mutable {
    for (std::size_t i = 0; i < count; ++i, ++n) {
      frames[2 * i] = static_cast<std::int16_t>(n % 20000);
      frames[2 * i + 1] = static_cast<std::int16_t>(-(n % 20000));
    }
  };
}

TEST(DriverCardOutput, AtTheDeviceRateTheMixPassesUnchangedAtFullVolume) {
  CardOutput card(kDeviceRateHz, kDeviceRateHz);
  std::vector<std::int16_t> out(2 * 3000);
  card.render(stereoRamp(), 1.0f, 1.0f, out.data(), 3000);
  for (int n = 0; n < 3000; ++n) {
    ASSERT_EQ(out[2 * n], n);
    ASSERT_EQ(out[2 * n + 1], -n);
  }
}

TEST(DriverCardOutput, AVolumeChangeRampsOverTheBuffer) {
  CardOutput card(kDeviceRateHz, kDeviceRateHz);
  const StereoSource full = [](std::int16_t* frames, std::size_t count) {
    std::fill(frames, frames + 2 * count, 10000);
  };
  std::vector<std::int16_t> out(2 * 100);
  // The gain moves from the first argument to the second in 100 equal steps, with frame n at (n +
  // 1) / 100. Because the last frame reaches the target, a following buffer that starts from that
  // gain continues without a jump.
  card.render(full, 0.0f, 1.0f, out.data(), 100);
  EXPECT_EQ(out[0], 100) << "the first frame is one step up from silence";
  EXPECT_EQ(out[2 * 99], 10000) << "the last frame is at the new volume";
  for (int n = 1; n < 100; ++n) ASSERT_GT(out[2 * n], out[2 * (n - 1)]);
}

TEST(DriverCardOutput, ALowerCardRateIsConvertedToTheDeviceRate) {
  CardOutput card(22050, kDeviceRateHz);
  std::vector<std::int16_t> out(2 * 4000);
  card.render(stereoRamp(), 1.0f, 1.0f, out.data(), 4000);
  // Card frame n is 2n at the device rate; in between, the midpoint.
  for (int n = 10; n < 1990; ++n) {
    ASSERT_NEAR(out[2 * (2 * n)], n - 1, 1) << n;
    ASSERT_NEAR(out[2 * (2 * n + 1)], n - 0.5, 1) << n;
  }
}

// --- Channel levels ---

TEST(DriverChannelLevel, IsTheVolumeTimesTheSampleStrengthAroundThePlayPosition) {
  std::vector<std::int8_t> decay(1000);
  for (int i = 0; i < 1000; ++i) decay[i] = static_cast<std::int8_t>((i % 2 ? -1 : 1) * (127 - i / 8));
  std::vector<std::int8_t> halfThenSilent(1000, 0);
  for (int i = 0; i < 500; ++i) halfThenSilent[i] = static_cast<std::int8_t>(i % 2 ? -64 : 64);
  std::vector<std::int16_t> wide(100, 0);
  // A lone negative extreme: its magnitude, 32768, does not fit in 16 bits, so it must be taken in
  // a wider type. Position 51 starts just after it, which also shows that positions count frames
  // and not bytes.
  wide[50] = -32768;

  // The SampleData entries point into the vectors above, which must stay alive and unresized until
  // the loop is done.
  const SampleData decaying{decay.data(), 1000, false, false, 0, 0};
  const SampleData oneShot{halfThenSilent.data(), 1000, false, false, 0, 0};
  // From 700 the window covers the silent frames up to 799, then continues at 0 through 155, where
  // the peak of 64 gives 32. Without the wrap the result would be 0.
  const SampleData loopBack{halfThenSilent.data(), 1000, false, true, 0, 800};  // wraps into the loud part
  const SampleData sixteenBit{wide.data(), 100, true, false, 0, 0};
  struct Case {
    const char* what;
    int volume;
    SampleData sample;
    std::int64_t position;
    int expected;
  };
  const Case cases[] = {
      {"full scale at full volume", 64, decaying, 0, 64},
      {"half volume", 32, decaying, 0, 32},
      {"volume 0", 0, decaying, 0, 0},
      {"a volume above 64 counts as 64", 90, decaying, 0, 64},
      {"later, the sample has decayed to 27 of 128", 64, decaying, 800, 14},
      {"half-scale sample", 64, oneShot, 100, 32},
      {"past the loud part, silent data", 64, oneShot, 600, 0},
      {"the window reaches into the loud part", 64, oneShot, 400, 32},
      {"past the end of a one-shot sample", 64, oneShot, 1000, 0},
      {"far past the end", 64, oneShot, 1 << 30, 0},
      {"a looped window wraps to the loop start", 64, loopBack, 700, 32},
      {"16-bit full scale", 64, sixteenBit, 0, 64},
      {"16-bit, window before the peak", 64, sixteenBit, 51, 0},
      {"no sample data", 64, SampleData{}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(channelLevel(c.volume, c.sample, c.position, 256), c.expected) << c.what;
  }
}

// --- Module name ---

TEST(DriverModuleName, IsFoundOnlyWithItsNulInsideTheNameBuffer) {
  std::array<std::uint8_t, kNameSegmentBytes> buffer{};
  // Lays out a length byte followed by the characters, so the name starts at offset 1. Clearing
  // the buffer first removes a longer earlier name and supplies the NUL after the new one.
  const auto place = [&](std::size_t length) {
    buffer.fill(0);
    buffer[0] = static_cast<std::uint8_t>(std::min<std::size_t>(length, 255));
    for (std::size_t i = 0; i < length && 1 + i < buffer.size(); ++i) buffer[1 + i] = 'A';
  };
  place(9);
  EXPECT_EQ(moduleNameAt(buffer.data(), 1), std::optional<std::string_view>("AAAAAAAAA"));
  // The characters take offsets 1 to 254 and the NUL sits at 255, the longest name that is
  // accepted.
  place(254);
  ASSERT_TRUE(moduleNameAt(buffer.data(), 1).has_value());
  EXPECT_EQ(moduleNameAt(buffer.data(), 1)->size(), 254u);
  place(255);
  EXPECT_FALSE(moduleNameAt(buffer.data(), 1).has_value()) << "255 characters leave no room for the NUL";
  place(0);
  // An empty name is still a name: the result holds an empty string, unlike the failures below,
  // which hold nothing.
  EXPECT_EQ(moduleNameAt(buffer.data(), 1), std::optional<std::string_view>(""));
  EXPECT_FALSE(moduleNameAt(buffer.data(), 256).has_value());
  EXPECT_FALSE(moduleNameAt(nullptr, 1).has_value());
}

// --- The module player's bound on one render ---

// One render may ask libxmp for only so many ticks; a module that needs more (here: ticks of
// 882 frames when the player counts on none shorter than 4096) stops the player with a fault
// and leaves the buffer silent, where it sounds within the bound.
TEST(ModulePlayerBound, ARenderNeedingMoreTicksThanItsBoundStopsThePlayer) {
  std::ifstream in(std::filesystem::path(QUILL_FUZZ_CORPUS) / "module_load" / "tiny.mod", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    int shortestTickFrames;
    bool faults;
  };
  for (const Case c : {Case{8, false}, Case{4096, true}}) {
    SCOPED_TRACE(c.shortestTickFrames);
    const std::unique_ptr<ModulePlayer> player = ModulePlayer::load(bytes);
    ASSERT_NE(player, nullptr);
    PlayerFormat format;
    format.shortestTickFrames = c.shortestTickFrames;
    ASSERT_TRUE(player->start(format));
    std::vector<std::int16_t> out(2 * 1024, 1);
    for (int buffer = 0; buffer < 50; ++buffer) player->render(out.data(), 1024);
    EXPECT_EQ(player->playing(), !c.faults);
    EXPECT_EQ(player->fault(), c.faults ? "the module asked for more than 1 ticks in one buffer" : "");
    EXPECT_EQ(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; }), c.faults);
  }
}

// --- The module player's budget for a load ---

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << path;
  return bytes;
}

// What libxmp holds while it loads is counted against the load's budget: a 1,920-byte
// OctaMED file whose 256 blocks of 64 tracks and 9,999 lines would take 1.3 GB is refused
// when the count comes near its budget, never past it; a real module loads within its own
// budget at a few times its size, and is refused by one tighter than it needs.
TEST(ModulePlayerLoadBudget, ALoadIsRefusedAtItsBudgetAndNeverPassesIt) {
  const std::filesystem::path blocks = std::filesystem::path(QUILL_MODULE_FIXTURES) / "mmd3-blocks-without-data.med";
  const std::filesystem::path tiny = std::filesystem::path(QUILL_FUZZ_CORPUS) / "module_load" / "tiny.mod";
  struct Case {
    const char* what;
    std::filesystem::path file;
    std::size_t limitBytes;  // 0: the file's own budget
    bool loads;
    bool reachesTheLimit;  // refused only once it holds most of the budget
  };
  const Case cases[] = {
      {"blocks without data", blocks, 0, false, true},
      {"blocks without data, twice the budget", blocks, 2 * loadBudgetFor(1920).limitBytes, false, true},
      {"a ProTracker module", tiny, 0, true, false},
      {"a ProTracker module, 16 KiB", tiny, 16u << 10, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> bytes = fileBytes(c.file);
    LoadBudget budget = loadBudgetFor(bytes.size());
    if (c.limitBytes != 0) budget.limitBytes = c.limitBytes;
    EXPECT_EQ(ModulePlayer::load(bytes, budget) != nullptr, c.loads);
    EXPECT_LE(budget.peakBytes, budget.limitBytes);
    if (c.loads) {
      EXPECT_LT(budget.peakBytes, 4 * bytes.size() + (128u << 10)) << "a real module takes a few times its size";
    }
    if (c.reachesTheLimit) {
      EXPECT_GT(budget.peakBytes, budget.limitBytes / 2) << "refused at its budget, not before";
    }
  }
  EXPECT_EQ(loadBudgetFor(1000).limitBytes, kLoadAllowanceBytes + 1000 * kLoadBytesPerFileByte);
}

#ifndef _WIN32
// --- libxmp's temporary files ---

// The files named xmp_* in `folder`.
int xmpFilesIn(const std::filesystem::path& folder) {
  int count = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("xmp_", 0) == 0) ++count;
  }
  return count;
}

// A module read through libxmp's callbacks, which count the xmp_* files in the temporary
// folder at every read.
struct WatchedRead {
  const std::vector<std::uint8_t>* bytes;
  std::filesystem::path folder;
  long position = 0;
  int mostFilesSeen = 0;

  static unsigned long read(void* dest, unsigned long length, unsigned long count, void* self) {
    WatchedRead& r = *static_cast<WatchedRead*>(self);
    r.mostFilesSeen = std::max(r.mostFilesSeen, xmpFilesIn(r.folder));
    const long size = static_cast<long>(r.bytes->size());
    if (length == 0 || r.position >= size) return 0;
    const unsigned long items = std::min(count, static_cast<unsigned long>(size - r.position) / length);
    std::memcpy(dest, r.bytes->data() + r.position, items * length);
    r.position += static_cast<long>(items * length);
    return items;
  }
  static int seek(void* self, long offset, int whence) {
    WatchedRead& r = *static_cast<WatchedRead*>(self);
    const long to = whence == SEEK_SET   ? offset
                    : whence == SEEK_CUR ? r.position + offset
                                         : static_cast<long>(r.bytes->size()) + offset;
    if (to < 0) return -1;
    r.position = to;
    return 0;
  }
  static long tell(void* self) { return static_cast<WatchedRead*>(self)->position; }
};

// libxmp depacks the ProWizard formats (The Player 4.0 among them) through a temporary file.
// It is unlinked as soon as it is made, so none is left however the process ends: when a
// sanitizer stopped one of these fixtures inside its depacker, each left an empty xmp_* file.
// Nor does a load change the process's umask (once it was left at 0177).
TEST(ModulePlayerTempFiles, ADepackedModuleLeavesNoFileAndTheUmaskAsItWas) {
  const std::filesystem::path folder = test::makeTempFolder("quill-xmp-temp-");
  const test::EnvironmentSetting tmpdir("TMPDIR", folder.string());
  const mode_t umaskBefore = ::umask(022);
  for (const char* name : {"p40-loop-start.p40", "p40-offsets.p40", "p40-sample-address.p40"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = fileBytes(std::filesystem::path(QUILL_MODULE_FIXTURES) / name);
    EXPECT_EQ(ModulePlayer::load(bytes), nullptr) << "refused, as before";
    WatchedRead read{&bytes, folder};
    const xmp_context context = xmp_create_context();
    EXPECT_NE(xmp_load_module_from_callbacks(context, &read,
                                             {WatchedRead::read, WatchedRead::seek, WatchedRead::tell, nullptr}),
              0);
    xmp_free_context(context);
    EXPECT_GT(read.position, 0) << "the module was read";
    EXPECT_EQ(read.mostFilesSeen, 0) << "no named file while it was depacked";
    EXPECT_EQ(xmpFilesIn(folder), 0);
    const mode_t umaskNow = ::umask(022);
    EXPECT_EQ(umaskNow, 022);
  }
  ::umask(umaskBefore);
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace quill::driver
