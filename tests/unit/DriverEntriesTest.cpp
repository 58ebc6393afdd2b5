// The music driver through the machine, as the magazine reaches it: a plain
// driver image in a 40000-byte block, far calls to its entry records, a module
// in the magazine's folder, and the sound pulled through the host's audio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/DriverImage.h"
#include "driver/ImageFormat.h"
#include "driver/MusicDriver.h"
#include "platform/Pc.h"
#include "support/TestHost.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
namespace image = driver_image;

constexpr std::size_t kFramesPerBuffer = 1024;  // as the SDL host pulls them
// Values for parameter words 0 to 4. Either set, written before entry 1, selects the speaker; they
// differ only in the second word.
constexpr std::uint16_t kSlow[5] = {4, 75, 1, 7, 220};
constexpr std::uint16_t kFaster[5] = {4, 59, 1, 7, 220};

// --- A tiny 4-channel Protracker module, built here ---

struct ModSample {
  // The header stores the length in 16-bit words, so an odd last byte would be lost from it and
  // would shift the data of the samples that follow.
  std::vector<std::int8_t> data;  // even length
  int volume = 64;
  bool looped = false;
};

// The field order matters, as notes are written as plain brace lists. A note with sample 0 and
// period 0 starts nothing new and only carries its effect.
struct ModNote {
  int row, channel, sample, period, effect, parameter;
};

// Module files store words high byte first, unlike the driver image, which DriverImageBlock::put()
// writes low byte first. Only the low 16 bits of the value are kept.
void putBigEndianWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// One pattern, played in a loop; samples are numbered from 1.
std::vector<std::uint8_t> buildMod(const std::vector<ModSample>& samples, const std::vector<ModNote>& notes) {
  // The order list's header follows the title and 31 sample headers, at 20 + 930 = 950. The
  // pattern follows at 950 + 2 + 128 + 4 = 1084 and takes 64 rows of four 4-byte cells, 1024
  // bytes.
  constexpr std::size_t kSampleHeaders = 20, kSampleHeaderBytes = 30, kOrders = 20 + 31 * 30;
  constexpr std::size_t kPattern = kOrders + 2 + 128 + 4, kPatternBytes = 64 * 4 * 4;
  // The zero fill does real work: unused sample headers get length 0, the order list names pattern
  // 0, and cells without a note stay empty.
  std::vector<std::uint8_t> mod(kPattern + kPatternBytes, 0);
  std::memcpy(mod.data(), "driver test", 11);
  for (std::size_t s = 0; s < samples.size(); ++s) {
    const std::size_t at = kSampleHeaders + s * kSampleHeaderBytes;
    putBigEndianWord(mod, at + 22, samples[s].data.size() / 2);
    mod[at + 25] = static_cast<std::uint8_t>(samples[s].volume);
    // The loop start stays 0, so a looped sample repeats as a whole. A loop length of one word is
    // the format's way of saying that the sample does not loop.
    putBigEndianWord(mod, at + 28, samples[s].looped ? samples[s].data.size() / 2 : 1);
  }
  mod[kOrders] = 1;  // song length
  mod[kOrders + 1] = 127;
  std::memcpy(mod.data() + kOrders + 2 + 128, "M.K.", 4);
  for (const ModNote& note : notes) {
    // Cells run across the channels first, then down the rows: row 32, channel 0 is cell 128, 512
    // bytes into the pattern.
    std::uint8_t* cell = mod.data() + kPattern + (note.row * 4 + note.channel) * 4;
    // The sample number is split over two bytes around the 12-bit period. Sample 1 with period 428
    // (1ACh) and no effect becomes 01 AC 10 00.
    cell[0] = static_cast<std::uint8_t>((note.sample & 0xF0) | (note.period >> 8));
    cell[1] = static_cast<std::uint8_t>(note.period & 0xFF);
    cell[2] = static_cast<std::uint8_t>(((note.sample & 0x0F) << 4) | note.effect);
    cell[3] = static_cast<std::uint8_t>(note.parameter);
  }
  // Sample data has no offsets in the file; a player finds it by adding up the header lengths, so
  // it must follow in the headers' order.
  for (const ModSample& sample : samples) {
    mod.insert(mod.end(), reinterpret_cast<const std::uint8_t*>(sample.data.data()),
               reinterpret_cast<const std::uint8_t*>(sample.data.data()) + sample.data.size());
  }
  return mod;
}

// A tick at 125 BPM lasts 2.5 / 125 s = 20 ms, and six of them make a row. The 64 rows take 7.68 s
// before the pattern starts over.
constexpr int kRowMs = 120;        // speed 6 at 125 BPM
constexpr int kQuietFromRow = 32;  // channel 1 drops to volume 16 here
constexpr int kDecayMs = 665;      // channel 2's note lasts 11025 frames at 16574 Hz

// Channel 1: a looped square wave, at volume 64 and from row 32 at 16.
// Channel 2: a dying noise burst that plays once. Channel 3: a note of a
// silent sample. Channel 4: nothing.
std::vector<std::uint8_t> toneModule() {
  ModSample square;
  // 32 samples up and 32 down make one period of the wave, so its pitch is the sample rate divided
  // by 64.
  for (int i = 0; i < 64; ++i) square.data.push_back(i < 32 ? 100 : -100);
  square.looped = true;
  ModSample burst;
  // A fixed seed makes the burst the same in every run and every rig, which the tests comparing
  // two renderings depend on.
  std::uint32_t noise = 12345;
  for (int i = 0; i < 11026; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed type would
    // overflow with undefined behaviour.
    noise = noise * 1103515245u + 12345u;
    // Falls to e^-4.41, about 0.012, at the last sample, so the burst fades nearly to nothing
    // rather than being cut off. The noise lies in -127 to 127 and the factor never exceeds 1, so
    // the product fits a signed byte.
    const double envelope = std::exp(-i / 2500.0);
    burst.data.push_back(
        static_cast<std::int8_t>(std::lround((static_cast<int>((noise >> 16) % 255) - 127) * envelope)));
  }
  ModSample silence;
  // Looped zeros keep the channel's note running without sound, which tests that a meter follows
  // loudness and not merely the presence of a note.
  silence.data.assign(256, 0);
  silence.looped = true;
  return buildMod(
      {square, burst, silence},
      {{0, 0, 1, 428, 0, 0}, {0, 1, 2, 214, 0, 0}, {0, 2, 3, 428, 0, 0}, {kQuietFromRow, 0, 0, 0, 0xC, 16}});
}

// --- The driver image, laid out as the packer does ---

struct DriverImageBlock {
  // The settings come first, then the entry records, then the parameter block. Each offset follows
  // from the one before, so the layout tracks the sizes in ImageFormat.h.
  static constexpr std::size_t kEntries = image::kSettingsBytes;
  static constexpr std::size_t kParameters = kEntries + image::kEntryCount * image::kEntryRecordBytes;
  static constexpr std::size_t kBytes = kParameters + image::kParameterBlockBytes;
  // The parameter words are read and written as 16-bit atomics through a cast pointer, so the
  // array must start at an even address.
  alignas(2) std::array<std::uint8_t, image::kMaxImageBytes> bytes{};

  // Builds an image that readEntryCall() accepts. Tests start from it and change single fields, so
  // it must stay valid as a whole.
  explicit DriverImageBlock(int cardRateHz = 44100) {
    std::memcpy(bytes.data(), image::kSettingsMagic.data(), 4);
    put(image::SettingsOffsets::version, image::kFormatVersion);
    put(image::SettingsOffsets::imageBytes, kBytes);
    put(image::SettingsOffsets::parameterBlock, kParameters);
    put(image::SettingsOffsets::cardRateHz, cardRateHz);
    put(image::SettingsOffsets::stereoSeparation, 70);
    put(image::SettingsOffsets::levelWindowFrames, 256);
    for (int k = 0; k < image::kEntryCount; ++k) {
      const std::size_t at = entryOffset(k);
      bytes[at] = 'Q';
      bytes[at + 1] = 'E';
      bytes[at + 2] = static_cast<std::uint8_t>(k);
      // Each record holds its own offset in the image. With only the record's address from the far
      // call, the driver can subtract it to find the settings at the front.
      put(at + 4, at);
    }
  }
  void put(std::size_t at, std::size_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  static std::size_t entryOffset(int k) { return kEntries + k * image::kEntryRecordBytes; }
  std::uint8_t* entry(int k) { return bytes.data() + entryOffset(k); }
  // Reads a parameter word as the running program would. The load is atomic because the driver can
  // write the meters from an audio thread at the same time; acquire pairs with a release store on
  // the other side.
  std::uint16_t word(std::size_t i) const {
    return __atomic_load_n(reinterpret_cast<const std::uint16_t*>(bytes.data() + kParameters) + i, __ATOMIC_ACQUIRE);
  }
  // The counterpart of word(): the store is atomic, so a driver reading on another thread sees the
  // old value or the new one, never half of each.
  void setWord(std::size_t i, std::uint16_t value) {
    __atomic_store_n(reinterpret_cast<std::uint16_t*>(bytes.data() + kParameters) + i, value, __ATOMIC_RELEASE);
  }
};

// --- The image's records ---

TEST(DriverImageRecords, AnEntryLeadsToItsSettingsAndParameterBlock) {
  DriverImageBlock block;
  // 100 percent and one frame are the limits still accepted; the refusal test below tries 101 and
  // 0.
  block.put(image::SettingsOffsets::stereoSeparation, 100);
  block.put(image::SettingsOffsets::levelWindowFrames, 1);
  for (int k = 0; k < 6; ++k) {
    const std::optional<driver::EntryCall> call = driver::readEntryCall(block.entry(k));
    ASSERT_TRUE(call.has_value()) << k;
    EXPECT_EQ(static_cast<int>(call->entry), k);
    EXPECT_EQ(call->settings.cardRateHz, 44100);
    EXPECT_EQ(call->settings.stereoSeparationPercent, 100);
    EXPECT_EQ(call->settings.levelWindowFrames, 1);
    // Word 3 is at byte 6 of the block, low byte first, so BEEFh shows up as EFh, then BEh. This
    // proves that the returned parameters point into the image itself.
    call->parameters.store(3, 0xBEEF);
    EXPECT_EQ(block.bytes[DriverImageBlock::kParameters + 6], 0xEF);
    EXPECT_EQ(block.bytes[DriverImageBlock::kParameters + 7], 0xBE);
  }
}

TEST(DriverImageRecords, BytesThatAreNoDriverImageAreRefused) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil)(DriverImageBlock&);
  };
  const Case cases[] = {
      {"entry magic", [](DriverImageBlock& i) { *i.entry(2) = 'X'; }},
      {"entry number 6", [](DriverImageBlock& i) { i.entry(2)[2] = 6; }},
      {"entry record's fourth byte", [](DriverImageBlock& i) { i.entry(2)[3] = 1; }},
      {"entry offset inside the settings", [](DriverImageBlock& i) { i.put(i.entryOffset(2) + 4, 8); }},
      {"entry offset not leading to the settings", [](DriverImageBlock& i) { i.put(i.entryOffset(2) + 4, 20); }},
      {"settings magic", [](DriverImageBlock& i) { i.bytes[3] = 'X'; }},
      {"format version", [](DriverImageBlock& i) { i.put(image::SettingsOffsets::version, 2); }},
      {"image longer than 40000 bytes", [](DriverImageBlock& i) { i.put(image::SettingsOffsets::imageBytes, 40002); }},
      {"entry beyond the image", [](DriverImageBlock& i) { i.put(image::SettingsOffsets::imageBytes, 40); }},
      {"parameter block at an odd offset",
       [](DriverImageBlock& i) { i.put(image::SettingsOffsets::parameterBlock, 53); }},
      {"parameter block beyond the image",
       [](DriverImageBlock& i) { i.put(image::SettingsOffsets::parameterBlock, DriverImageBlock::kBytes - 18); }},
      {"card rate too low", [](DriverImageBlock& i) { i.put(image::SettingsOffsets::cardRateHz, 7999); }},
      {"card rate too high", [](DriverImageBlock& i) { i.put(image::SettingsOffsets::cardRateHz, 48001); }},
      {"stereo separation over 100", [](DriverImageBlock& i) { i.put(image::SettingsOffsets::stereoSeparation, 101); }},
      {"level window of no frames", [](DriverImageBlock& i) { i.put(image::SettingsOffsets::levelWindowFrames, 0); }},
  };
  for (const Case& c : cases) {
    // A new valid image for each case, so that the refusal can only come from the one field just
    // spoiled.
    DriverImageBlock block;
    c.spoil(block);
    EXPECT_FALSE(driver::readEntryCall(block.entry(2)).has_value()) << c.what;
  }
  EXPECT_FALSE(driver::readEntryCall(nullptr).has_value());
}

// --- A machine with the driver installed and a module in its folder ---

class TempFolder {
 public:
  // Must be built while a test is running, since the folder's name is taken from that test. Two of
  // these in the same test share one path, and the first destroyed removes it for both, so rigs
  // within a test have to follow one another.
  TempFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process's id in the name: other runs of the tests may share the machine's temp folder.
    path_ = fs::temp_directory_path() / ("quill-driver-" + std::to_string(::getpid()) + "-" +
                                         std::string(test->test_suite_name()) + "-" + test->name());
    // Clears what an earlier run with the same process id may have left behind, so that a test for
    // a missing module really finds none.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // The stream is closed when this returns, so the whole file is on disk before the driver is
  // asked to open it.
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  fs::path path_;
};

// Records the DOS file calls the driver makes.
class FileCallLog final : public TraceSink {
 public:
  // Recognises the calls by their quoted names in the trace line, so the quotes keep a longer name
  // that merely contains one of them from counting.
  void traceLine(std::string_view line) override {
    if (line.find("\"openDataFile\"") != std::string_view::npos) ++opens;
    if (line.find("\"closeDataFile\"") != std::string_view::npos) ++closes;
  }
  int opens = 0, closes = 0;
};

struct Rendered {
  std::vector<std::int16_t> stereo;
  std::vector<std::array<std::uint16_t, 4>> levels;  // after each buffer
};

// Everything a driver test needs, wired together: a folder, an image, a host, a driver and the
// machine. The order of the members matters, as they are built from top to bottom and destroyed in
// reverse: the machine is built last and goes first, while all it refers to still exists.
class DriverRig {
 public:
  explicit DriverRig(int cardRateHz = 44100) : image_(cardRateHz), host_(folder_.path()), pc_(host_, config()) {
    pc_.setFarCallTarget(driver_.get());
  }

  // Runs `body` as the program, so that the host's audio is attached.
  void run(const std::function<void()>& body) {
    pc_.run([&](Pc&) { body(); });
  }

  // Calls an entry by the address of its record in the image, as a far call does, and hands back
  // the registers so that a test can check carry and AX.
  CpuRegisters call(int entry) {
    CpuRegisters registers;
    registers.dataSegment = nameBuffer_.data();
    pc_.farCall(image_.entry(entry), registers);
    return registers;
  }
  // Has to come before entry 1 to have any effect, because the output is chosen there.
  void setup(const std::uint16_t (&words)[5]) {
    for (std::size_t i = 0; i < 5; ++i) image_.setWord(i, words[i]);
  }
  // Entry 2 with the name in the name buffer, as the magazine hands it over.
  CpuRegisters loadModule(const std::string& name = "Music.mod") {
    // The zero fill also supplies the NUL after the name. A name of 255 characters fills the
    // buffer to its end and leaves none, which one of the failure cases uses.
    nameBuffer_.fill(0);
    // Byte 0 holds the length and the characters start at byte 1, so "Music.mod" is stored as 9
    // followed by its nine letters.
    nameBuffer_[0] = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 255), nameBuffer_.begin() + 1);
    CpuRegisters registers;
    registers.dataSegment = nameBuffer_.data();
    // DX points past the length byte to the first character.
    registers.dx = 1;
    pc_.farCall(image_.entry(2), registers);
    return registers;
  }
  // Init, load and play at the given master volume.
  void start(std::uint16_t volume = 64) {
    call(1);
    const CpuRegisters loaded = loadModule();
    // A failed assertion returns from start() only; the test's body carries on and its later
    // checks then fail as well.
    ASSERT_FALSE(loaded.carry) << "AX = " << loaded.ax;
    image_.setWord(5, volume);
    call(3);
  }
  // Plays the given time by pulling buffers on the calling thread, so no real time passes and the
  // results do not depend on timing. The last buffer may be shorter: 2 s are 88200 frames, 86 full
  // buffers and one of 136.
  Rendered render(double seconds) {
    Rendered out;
    const auto frames = static_cast<std::size_t>(seconds * kAudioRateHz);
    out.stereo.resize(2 * frames);
    for (std::size_t done = 0; done < frames; done += kFramesPerBuffer) {
      const std::size_t count = std::min(kFramesPerBuffer, frames - done);
      host_.audio().renderAudio(out.stereo.data() + 2 * done, count);
      // Words 6 to 9 are the four channels' meters. They are read straight after the buffer, so
      // levels[b] belongs to buffer b.
      out.levels.push_back({image_.word(6), image_.word(7), image_.word(8), image_.word(9)});
    }
    return out;
  }

  TempFolder& folder() { return folder_; }
  test::TestHost& host() { return host_; }
  DriverImageBlock& image() { return image_; }
  MusicDriver& driver() { return *driver_; }
  // Destroys the driver while the machine lives on.
  void destroyDriver() {
    // Detached first, so that the machine never holds a pointer to a driver that is gone.
    pc_.setFarCallTarget(nullptr);
    driver_.reset();
  }
  FileCallLog& fileCalls() { return fileCalls_; }
  Pc& pc() { return pc_; }

 private:
  // Called while pc_ is being built. The log it points to is declared earlier, so it already
  // exists by then.
  PcConfig config() {
    PcConfig config;
    config.trace = &fileCalls_;
    return config;
  }

  TempFolder folder_;
  DriverImageBlock image_;
  std::array<std::uint8_t, 256> nameBuffer_{};
  FileCallLog fileCalls_;
  test::TestHost host_;
  std::unique_ptr<MusicDriver> driver_ = std::make_unique<MusicDriver>();  // outlives the machine
  Pc pc_;
};

// --- Measures of a stereo stream ---

std::vector<double> monoOf(const std::vector<std::int16_t>& stereo) {
  std::vector<double> mono(stereo.size() / 2);
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 2.0;
  return mono;
}

double rms(const std::vector<double>& x) {
  double sum = 0.0;
  for (const double v : x) sum += v * v;
  return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

// Demands exact zeros, not just a low level. An empty stream counts as silent too.
bool allSilent(const std::vector<std::int16_t>& stereo) {
  return std::all_of(stereo.begin(), stereo.end(), [](std::int16_t s) { return s == 0; });
}

// Tells the outputs apart: the speaker gives both sides the same sample. Silence passes as well,
// so a caller must first make sure that something sounds.
bool isMono(const std::vector<std::int16_t>& stereo) {
  for (std::size_t i = 0; i < stereo.size(); i += 2) {
    if (stereo[i] != stereo[i + 1]) return false;
  }
  return true;
}

// An in-place radix-2 transform. The length must be a power of two, as both the reordering and the
// doubling of blocks rely on it.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Puts the input in bit-reversed order. j counts along with i but carries from the top bit down:
  // for n = 8 it runs 4, 2, 6, 1 and so on. Swapping only when i < j keeps a pair from being
  // swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins neighbouring transforms of half the length into one, doubling until the whole array is a
  // single block.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * 3.14159265358979323846 / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The mean power spectrum over 4096-frame Hann windows; bin i is i * 44100 / 4096 Hz.
std::vector<double> powerSpectrum(const std::vector<double>& x) {
  constexpr std::size_t kWindow = 4096;
  std::vector<double> power(kWindow / 2, 0.0);
  // Windows overlap by half, so sound at the faded edge of one is near the middle of the next. A
  // remainder shorter than a window is left out.
  for (std::size_t start = 0; start + kWindow <= x.size(); start += kWindow / 2) {
    std::vector<std::complex<double>> block(kWindow);
    for (std::size_t i = 0; i < kWindow; ++i) {
      // Fading each window to zero at its ends keeps a strong tone from spilling into distant
      // bins, which would hide the weak noise between harmonics.
      block[i] = x[start + i] * (0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * static_cast<double>(i) / kWindow));
    }
    fft(block);
    // Powers add up over the windows. The callers take ratios or look for the highest bin, so the
    // overall scale cancels out.
    for (std::size_t i = 0; i < power.size(); ++i) power[i] += std::norm(block[i]);
  }
  return power;
}

// The share of the power between two frequencies.
double powerShare(const std::vector<double>& power, double fromHz, double toHz) {
  double band = 0.0, total = 0.0;
  // Bin 0 is the constant offset, not sound, so it is left out of both sums.
  for (std::size_t i = 1; i < power.size(); ++i) {
    // The spectrum holds half the window's bins, hence the factor of 2: with 2048 bins, bin 1 is
    // 44100 / 4096, about 10.8 Hz.
    const double hz = static_cast<double>(i) * kAudioRateHz / (2.0 * static_cast<double>(power.size()));
    total += power[i];
    if (hz >= fromHz && hz < toHz) band += power[i];
  }
  return total > 0 ? band / total : 0.0;
}

// Loudness over time: RMS of each 10 ms.
std::vector<double> envelope(const std::vector<double>& x) {
  constexpr std::size_t kStep = kAudioRateHz / 100;
  std::vector<double> out;
  for (std::size_t at = 0; at + kStep <= x.size(); at += kStep) {
    out.push_back(rms(std::vector<double>(x.begin() + at, x.begin() + at + kStep)));
  }
  return out;
}

// Subtracts the means and divides by both spreads, so only the shape over time counts, not the
// level. Both inputs must vary, since a constant one would make the divisor zero.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(n), mb /= static_cast<double>(n);
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

// Rounds down to the buffer that contains the moment: 0.1 s is frame 4410, in buffer 4.
std::size_t bufferAt(double seconds) { return static_cast<std::size_t>(seconds * kAudioRateHz / kFramesPerBuffer); }

// The levels the tone module's channels must show: its square wave peaks at
// 100 of 128, at volume 64 and later 16.
constexpr int kSquareLevel = (64 * 100 + 64) / 128;       // 50
// Adding half the divisor rounds to the nearest whole level: 1600 / 128 = 12.5 becomes 13, while
// 6400 / 128 is exactly 50.
constexpr int kQuietSquareLevel = (16 * 100 + 64) / 128;  // 13

enum class Output { Card, SlowSpeaker, FasterSpeaker };

// Must run before start(), as entry 1 settles the output. The card is asked for by entry 0, the
// speaker by its set-up words.
void chooseOutput(DriverRig& rig, Output output) {
  if (output == Output::Card) rig.call(0);
  if (output == Output::SlowSpeaker) rig.setup(kSlow);
  if (output == Output::FasterSpeaker) rig.setup(kFaster);
}

TEST(DriverLevels, FollowEachChannelsLoudnessOnEitherOutput) {
  for (const Output output : {Output::Card, Output::SlowSpeaker}) {
    SCOPED_TRACE(output == Output::Card ? "card" : "speaker");
    DriverRig rig;
    rig.folder().write("Music.mod", toneModule());
    rig.run([&] {
      chooseOutput(rig, output);
      rig.start();
      // Six seconds stay within the first pass of 7.68 s, so the burst on channel 2 does not sound
      // a second time.
      const Rendered out = rig.render(6.0);
      for (const auto& levels : out.levels) {
        for (const std::uint16_t level : levels) ASSERT_LE(level, 64);
        ASSERT_EQ(levels[2], 0) << "a note of a silent sample is dark";
        ASSERT_EQ(levels[3], 0) << "a channel with no notes is dark";
      }
      // Channel 1: steady, then a quarter as loud from row 32 on.
      for (std::size_t b = bufferAt(0.1); b < bufferAt(kQuietFromRow * kRowMs / 1000.0 - 0.1); ++b) {
        ASSERT_EQ(out.levels[b][0], kSquareLevel) << "buffer " << b;
      }
      // Row 32 begins at 32 * 120 ms = 3.84 s. The 0.1 s on either side is not checked, because a
      // buffer near the change may still show the old level.
      for (std::size_t b = bufferAt(kQuietFromRow * kRowMs / 1000.0 + 0.1); b < out.levels.size(); ++b) {
        ASSERT_EQ(out.levels[b][0], kQuietSquareLevel) << "buffer " << b;
      }
      // Channel 2: falls as its note dies away, then dark once it has played out.
      EXPECT_GT(out.levels[bufferAt(0.02)][1], 40);
      EXPECT_GT(out.levels[bufferAt(0.1)][1], out.levels[bufferAt(0.3)][1]);
      EXPECT_GT(out.levels[bufferAt(0.3)][1], out.levels[bufferAt(0.5)][1]);
      // The burst ends after 665 ms; 50 ms later its meter must be at 0 and stay there.
      for (std::size_t b = bufferAt(kDecayMs / 1000.0 + 0.05); b < out.levels.size(); ++b) {
        ASSERT_EQ(out.levels[b][1], 0) << "buffer " << b;
      }
    });
  }
}

TEST(DriverMasterVolume, ScalesTheOutputLinearlyFromSilenceToFull) {
  // Each volume gets a rig of its own that plays from the start, so the streams line up sample by
  // sample and can be compared directly.
  const auto renderAt = [](std::uint16_t volume) {
    DriverRig rig;
    rig.folder().write("Music.mod", toneModule());
    Rendered out;
    rig.run([&] {
      rig.start(volume);
      out = rig.render(2.0);
    });
    return out.stereo;
  };
  const std::vector<std::int16_t> full = renderAt(64);
  // Without a loud reference, silence at every volume would pass the comparison below.
  ASSERT_GT(rms(monoOf(full)), 1000.0);
  struct Case {
    std::uint16_t volume;
    double scale;
  };
  // 65 and FFFFh lie above the top volume of 64 and must sound just like it, neither louder nor
  // wrapped round.
  for (const Case c : {Case{0, 0.0}, Case{1, 1 / 64.0}, Case{16, 0.25}, Case{32, 0.5}, Case{48, 0.75}, Case{65, 1.0},
                       Case{0xFFFF, 1.0}}) {
    const std::vector<std::int16_t> scaled = renderAt(c.volume);
    ASSERT_EQ(scaled.size(), full.size());
    int worst = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
      // Compares with the full stream scaled and rounded. One step of difference is allowed, as
      // the driver may round at another point.
      worst = std::max(worst, static_cast<int>(std::abs(scaled[i] - std::lround(full[i] * c.scale))));
    }
    EXPECT_LE(worst, 1) << "volume " << c.volume;
  }
}

TEST(DriverMasterVolume, TakesEffectWithTheNextBufferWhilePlaying) {
  DriverRig rig;
  rig.folder().write("Music.mod", toneModule());
  rig.run([&] {
    rig.start(64);
    rig.render(0.5);
    rig.image().setWord(5, 0);
    // A single pull, so that the change from the old volume to the new one lies within this
    // buffer.
    const Rendered fading = rig.render(kFramesPerBuffer / double(kAudioRateHz));
    EXPECT_NE(fading.stereo.front(), 0) << "the buffer ramps down from the old volume";
    EXPECT_EQ(fading.stereo.back(), 0) << "and ends at the new one";
    EXPECT_TRUE(allSilent(rig.render(1.0).stereo));
    rig.image().setWord(5, 64);
    EXPECT_GT(rms(monoOf(rig.render(0.5).stereo)), 1000.0);
  });
}

TEST(DriverMasterVolume, SilenceOnTheSpeakerIsSilentToo) {
  for (const Output output : {Output::SlowSpeaker, Output::FasterSpeaker}) {
    DriverRig rig;
    rig.folder().write("Music.mod", toneModule());
    rig.run([&] {
      chooseOutput(rig, output);
      // Volume 0 is tested apart on the speaker, whose output carries noise of its own that must
      // not be heard when the music is silent.
      rig.start(0);
      EXPECT_TRUE(allSilent(rig.render(1.0).stereo));
      rig.image().setWord(5, 64);
      EXPECT_GT(rms(monoOf(rig.render(1.0).stereo)), 500.0);
    });
  }
}

TEST(DriverStopAndClose, NothingIsWrittenOnceTheyReturn) {
  for (const int entry : {4, 5}) {
    SCOPED_TRACE(entry == 4 ? "driverStop" : "driverClose");
    DriverRig rig;
    rig.folder().write("Music.mod", toneModule());
    rig.run([&] {
      rig.start();
      EXPECT_GT(rig.render(0.5).levels.back()[0], 0);
      rig.call(entry);
      EXPECT_FALSE(rig.driver().playing());
      // Stop keeps the module, so that play can go on with it; close lets it go.
      EXPECT_EQ(rig.driver().holdsModule(), entry == 4);
      for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(rig.image().word(i), 0) << "the meters go dark";
      // Zeros are already there, so a late write of 0 would go unnoticed. The marker 1234h would
      // not survive any write.
      for (std::size_t i = 6; i < 10; ++i) rig.image().setWord(i, 0x1234);
      EXPECT_TRUE(allSilent(rig.render(0.5).stereo));
      for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(rig.image().word(i), 0x1234);
      rig.call(3);
      EXPECT_EQ(rig.driver().playing(), entry == 4) << "after a stop, play starts again";
    });
  }
}

TEST(DriverStopAndClose, StopIsSynchronousWhileAnotherThreadRenders) {
  DriverRig rig;
  rig.folder().write("Music.mod", toneModule());
  rig.run([&] {
    rig.start();
    std::atomic<int> buffers{0};
    std::atomic<bool> done{false};
    // The SDL host's audio thread, pulling small buffers without pause.
    std::thread audio([&] {
      std::vector<std::int16_t> buffer(2 * 256);
      while (!done) {
        rig.host().audio().renderAudio(buffer.data(), 256);
        ++buffers;
      }
    });
    const auto waitForBuffers = [&](int count) {
      // The target counts from the present number of buffers, so each wait covers new ones and not
      // those already rendered.
      const int until = buffers + count;
      while (buffers < until) std::this_thread::yield();
    };
    waitForBuffers(20);
    rig.call(4);
    // Written the moment stop returns, while the other thread is still pulling. A buffer that went
    // on writing meters after that would wipe the marker out.
    for (std::size_t i = 6; i < 10; ++i) rig.image().setWord(i, 0x1234);
    waitForBuffers(20);
    // Ends the other thread's loop; join() would wait for ever without it.
    done = true;
    audio.join();
    for (std::size_t i = 6; i < 10; ++i) EXPECT_EQ(rig.image().word(i), 0x1234);
  });
}

TEST(DriverStopAndClose, AreSafeInAnyState) {
  DriverRig rig;
  rig.folder().write("Music.mod", toneModule());
  rig.run([&] {
    // Stop and close are tried before init, after init, after a failed load, and repeatedly after
    // playing, in that order on one driver, so that each state inherits what the last one left.
    rig.call(4);
    rig.call(5);
    rig.call(1);
    rig.call(4);
    rig.call(5);
    rig.loadModule("Missing.mod");
    rig.call(4);
    rig.call(5);
    rig.start();
    rig.call(5);
    rig.call(5);
    rig.call(4);
    EXPECT_FALSE(rig.driver().holdsModule());
    rig.start();
    EXPECT_TRUE(rig.driver().playing()) << "a closed driver starts afresh";
    EXPECT_GT(rms(monoOf(rig.render(0.5).stereo)), 1000.0);
  });
}

TEST(DriverLoadModule, AFailureReportsAnErrorAndKeepsNothing) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::uint8_t> fileBytes;  // written as Music.mod when writeFile
    // Separates a file that is missing from one that exists but is empty: the first gives DOS
    // error 2, the second 00FFh for a file that is no module.
    bool writeFile;
    std::uint16_t ax;
    int opens, closes;  // DOS calls the driver makes
  };
  // 251 + 4 = 255 characters fill the name buffer completely. The expected count of opens is 0, so
  // the driver has to refuse the name before it asks DOS for anything.
  const std::string longName = std::string(251, 'A') + ".mod";
  const Case cases[] = {
      {"missing module", "Music.mod", {}, false, 2, 1, 0},
      {"a name with no NUL in the buffer", longName, toneModule(), true, 2, 0, 0},
      {"a name leaving the folder", "../Music.mod", toneModule(), true, 2, 1, 0},
      {"not a module", "Music.mod", std::vector<std::uint8_t>(5000, 0x5A), true, 0x00FF, 1, 1},
      {"an empty file", "Music.mod", {}, true, 0x00FF, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DriverRig rig;
    if (c.writeFile) rig.folder().write("Music.mod", c.fileBytes);
    rig.run([&] {
      rig.call(1);
      const CpuRegisters result = rig.loadModule(c.name);
      EXPECT_TRUE(result.carry);
      EXPECT_EQ(result.ax, c.ax);
      EXPECT_FALSE(rig.driver().holdsModule());
      EXPECT_EQ(rig.fileCalls().opens, c.opens);
      EXPECT_EQ(rig.fileCalls().closes, c.closes) << "an opened file is closed again";
      rig.image().setWord(5, 64);
      // Playing after a failed load must do nothing, which shows that no part of the failed module
      // was kept.
      rig.call(3);
      EXPECT_FALSE(rig.driver().playing());
      EXPECT_TRUE(allSilent(rig.render(0.2).stereo));
    });
  }
}

TEST(DriverLoadModule, ARetryAfterAFailureSucceeds) {
  DriverRig rig;
  rig.run([&] {
    rig.call(1);
    EXPECT_TRUE(rig.loadModule().carry);
    rig.folder().write("Music.mod", toneModule());
    // Loads again without another init, so a failed load must leave the driver ready for the next
    // attempt.
    const CpuRegisters retry = rig.loadModule();
    EXPECT_FALSE(retry.carry);
    EXPECT_EQ(retry.ax, 0);
    EXPECT_TRUE(rig.driver().holdsModule());
  });
}

TEST(DriverEntries, ACallThatReachesNoEntryRecordIsRefused) {
  DriverRig rig;
  rig.run([&] {
    CpuRegisters registers;
    rig.pc().farCall(rig.image().bytes.data() + 200, registers);
    EXPECT_TRUE(registers.carry);
    // AX is 1 here, different from the 2 and 00FFh of a failed load, so a caller can tell a bad
    // call from a bad file.
    EXPECT_EQ(registers.ax, 1);
    EXPECT_FALSE(rig.driver().holdsModule());
  });
}

TEST(DriverOutputChoice, FollowsTheSetUpPathBeforeInit) {
  struct Case {
    const char* what;
    bool noSpeaker;
    // Points to one of the constant word sets; the lambda below reads through it, so it is called
    // only when this is not null.
    const std::uint16_t* words;  // written before init, or null
    bool wordsAfterInit;
    bool speaker;
  };
  const Case cases[] = {
      {"driverNoSpeaker", true, nullptr, false, false},
      {"driverNoSpeaker wins over set-up words", true, kSlow, false, false},
      {"slow computer", false, kSlow, false, true},
      {"faster computer", false, kFaster, false, true},
      {"neither: the image's initial words", false, nullptr, false, false},
      {"words written only after init", false, kSlow, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DriverRig rig;
    rig.folder().write("Music.mod", toneModule());
    rig.run([&] {
      const auto writeWords = [&] {
        for (std::size_t i = 0; i < 5; ++i) rig.image().setWord(i, c.words[i]);
      };
      // The order is what is tested: entry 0, then the words, then init. Words written after init
      // come too late and leave the card in use.
      if (c.noSpeaker) rig.call(0);
      if (c.words && !c.wordsAfterInit) writeWords();
      rig.call(1);
      if (c.words && c.wordsAfterInit) writeWords();
      ASSERT_FALSE(rig.loadModule().carry);
      rig.image().setWord(5, 64);
      rig.call(3);
      const Rendered out = rig.render(1.0);
      // Silence would count as mono, so sound has to be proved before the channels are compared.
      ASSERT_GT(rms(monoOf(out.stereo)), 500.0);
      EXPECT_EQ(isMono(out.stereo), c.speaker) << "the speaker is mono, the card stereo";
    });
  }
}

TEST(DriverSpeaker, SoundsUnlikeTheCardYetFollowsTheMusic) {
  struct Measures {
    double bassRms, topRms, inharmonic;
    std::vector<double> loudness;
  };
  const auto measure = [](Output output) {
    DriverRig rig;
    rig.folder().write("Music.mod", toneModule());
    Measures m;
    rig.run([&] {
      chooseOutput(rig, output);
      rig.start();
      const std::vector<double> mono = monoOf(rig.render(16.0).stereo);
      const std::vector<double> power = powerSpectrum(mono);
      // A share of power becomes a share of amplitude by its square root: a band with a quarter of
      // the power has half the RMS.
      m.bassRms = rms(mono) * std::sqrt(powerShare(power, 0, 150));
      m.topRms = rms(mono) * std::sqrt(powerShare(power, 12000, 22050));
      // Only the square wave sounds from 1 s to 3 s: what lies between its
      // harmonics is the speaker's noise.
      const std::vector<double> tone(mono.begin() + kAudioRateHz, mono.begin() + 3 * kAudioRateHz);
      // The Amiga's PAL clock over twice the period gives 8287 samples a second; at 64 samples to
      // a wave that is about 129.5 Hz.
      const double fundamentalHz = 7093789.2 / (2 * 428) / 64;
      const std::vector<double> tonePower = powerSpectrum(tone);
      double between = 0, all = 0;
      for (std::size_t i = 1; i < tonePower.size(); ++i) {
        const double hz = static_cast<double>(i) * kAudioRateHz / (2.0 * static_cast<double>(tonePower.size()));
        if (hz < 300 || hz > 6000) continue;
        all += tonePower[i];
        const double harmonic = hz / fundamentalHz;
        // A symmetric square wave has only odd harmonics, so the distance is taken to the nearest
        // odd number. At 4.4 times the fundamental, (4.4 - 1) / 2 = 1.7 rounds to 2, which gives
        // harmonic 5.
        const double nearestOdd = 2 * std::round((harmonic - 1) / 2) + 1;
        // 35 Hz is a little over three bins, wide enough for a harmonic's own peak. Odd harmonics
        // lie some 259 Hz apart, so most of the gap still counts as noise.
        if (std::abs(harmonic - nearestOdd) * fundamentalHz > 35.0) between += tonePower[i];
      }
      m.inharmonic = between / all;
      m.loudness = envelope(mono);
    });
    return m;
  };
  const Measures card = measure(Output::Card);
  for (const Output output : {Output::SlowSpeaker, Output::FasterSpeaker}) {
    SCOPED_TRACE(output == Output::SlowSpeaker ? "slow" : "faster");
    const Measures speaker = measure(output);
    EXPECT_LT(speaker.bassRms, 0.5 * card.bassRms) << "the small cone loses the bass";
    EXPECT_LT(speaker.topRms, 0.25 * card.topRms) << "and the top";
    EXPECT_GT(speaker.inharmonic, 20 * card.inharmonic) << "the few pulse widths add noise";
    EXPECT_GT(correlation(card.loudness, speaker.loudness), 0.9) << "the music's loudness follows the card's";
  }
}

TEST(DriverCardRate, ALowerCardRatePlaysAtTheSamePitch) {
  for (const int cardRateHz : {44100, 22050, 8000}) {
    SCOPED_TRACE(cardRateHz);
    DriverRig rig(cardRateHz);
    rig.folder().write("Music.mod", toneModule());
    rig.run([&] {
      rig.start();
      // The first second is thrown away, because the noise burst sounds until 665 ms and would
      // blur the spectrum.
      rig.render(1.0);
      const std::vector<double> power = powerSpectrum(monoOf(rig.render(2.0).stereo));
      // The search skips bin 0, the constant offset, but the position is still counted from the
      // beginning, so it remains the bin's number.
      const auto peak = std::max_element(power.begin() + 1, power.end()) - power.begin();
      const double peakHz = static_cast<double>(peak) * kAudioRateHz / (2.0 * static_cast<double>(power.size()));
      // The tolerance is about one bin of 10.8 Hz, the finest this spectrum can resolve.
      EXPECT_NEAR(peakHz, 7093789.2 / (2 * 428) / 64, 11.0) << "the square wave's fundamental";
    });
  }
}

TEST(DriverRunEnd, TheMachineReleasesTheDriverHoweverTheRunEnds) {
  struct Case {
    const char* what;
    bool play;
    bool endProgram;
  };
  for (const Case c : {Case{"run returns while playing", true, false}, Case{"endProgram while playing", true, true},
                       Case{"run returns after the module is loaded", false, false}}) {
    SCOPED_TRACE(c.what);
    DriverRig rig;
    rig.folder().write("Music.mod", toneModule());
    rig.run([&] {
      rig.call(1);
      ASSERT_FALSE(rig.loadModule().carry);
      if (c.play) rig.call(3);
      EXPECT_EQ(rig.driver().playing(), c.play);
      if (c.endProgram) rig.pc().endProgram(255);
    });
    // Checked after run() has returned but while the rig still lives, so the release must come
    // from the machine and not from the driver's destructor.
    EXPECT_FALSE(rig.driver().playing());
    EXPECT_FALSE(rig.driver().holdsModule());
  }
}

TEST(DriverRunEnd, ADriverDestroyedFirstLeavesTheMachineSilent) {
  DriverRig rig;
  rig.folder().write("Music.mod", toneModule());
  rig.run([&] {
    rig.start();
    EXPECT_GT(rms(monoOf(rig.render(0.3).stereo)), 1000.0);
    // Done while the machine is running and the host goes on pulling audio, so the driver has to
    // take its sound source away with it.
    rig.destroyDriver();
    EXPECT_TRUE(allSilent(rig.render(0.3).stereo));
  });
}

TEST(DriverRealModules, TecnoballzModulesPlayOnBothOutputs) {
  const fs::path folder = "/usr/share/games/tecnoballz/musics";
  std::vector<fs::path> modules;
  if (fs::is_directory(folder)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".mod") modules.push_back(entry.path());
    }
  }
  // Skips the test rather than failing it on a system without these files.
  if (modules.empty()) GTEST_SKIP() << "no modules in " << folder << " (apt-get install tecnoballz-data)";
  // A directory is listed in no particular order; sorting makes every run go through the modules
  // in the same sequence.
  std::sort(modules.begin(), modules.end());
  for (const fs::path& module : modules) {
    std::ifstream in(module, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const Output output : {Output::Card, Output::SlowSpeaker}) {
      SCOPED_TRACE(module.filename().string() + (output == Output::Card ? " on the card" : " on the speaker"));
      DriverRig rig;
      rig.folder().write("Music.mod", bytes);
      rig.run([&] {
        chooseOutput(rig, output);
        rig.call(1);
        const CpuRegisters loaded = rig.loadModule();
        ASSERT_FALSE(loaded.carry) << "AX = " << loaded.ax;
        rig.image().setWord(5, 64);
        rig.call(3);
        const Rendered out = rig.render(10.0);
        EXPECT_GT(rms(monoOf(out.stereo)), 300.0);
        int highest = 0, changes = 0;
        for (std::size_t b = 0; b < out.levels.size(); ++b) {
          for (std::size_t ch = 0; ch < 4; ++ch) {
            ASSERT_LE(out.levels[b][ch], 64);
            highest = std::max<int>(highest, out.levels[b][ch]);
            // Counts each change of a meter from one buffer to the next. Meters stuck at a fixed
            // level would pass the check for the highest value but not this one.
            if (b > 0 && out.levels[b][ch] != out.levels[b - 1][ch]) ++changes;
          }
        }
        EXPECT_GT(highest, 16);
        EXPECT_GT(changes, 100) << "the meters move";
      });
    }
  }
}

// --- Modules that once broke the player ---

std::vector<std::uint8_t> moduleFixture(const char* name) {
  std::ifstream in(fs::path(QUILL_MODULE_FIXTURES) / name, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An absent fixture would be written as an empty module and refused, which looks just like the
  // expected end of some cases. This check makes it fail.
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Each of the modules that once broke libxmp (tests/fixtures/modules/README.md) ends as it
// should on either output, ten seconds played: refused, playing, or stopped with one line.
TEST(DriverRegressions, ModulesThatOnceBrokeThePlayerEndAsTheyShould) {
  enum class End { Plays, Refused, StopsWithALine };
  struct Case {
    const char* file;
    End end;
  };
  const Case cases[] = {
      {"crash-2108.mod", End::Plays},
      {"liq-no-channels.liq", End::StopsWithALine},
      {"tiny-step-sample-count.digi", End::Plays},
      {"tone-portamento-before-a-note.mod", End::Plays},
      {"okt-chunk-list.okt", End::Refused},
      {"speed-zero.amf", End::Plays},
      {"period-past-an-int.amf", End::Plays},
      {"med4-sample-length.med", End::Refused},
      {"p40-loop-start.p40", End::Refused},
      {"p40-sample-address.p40", End::Refused},
      {"p40-offsets.p40", End::Refused},
      {"bend-of-a-zero-period.ult", End::Plays},
      {"voice-far-past-its-sample.mod", End::Plays},
      {"mmd3-blocks-without-data.med", End::Refused},
      {"hmn-mega-arpeggio.mod", End::Plays},
      {"med-synth-arpeggio-without-end.med", End::Plays},
      {"envelope-position-before-an-instrument.xm", End::Plays},
  };
  for (const Case& c : cases) {
    for (const Output output : {Output::Card, Output::SlowSpeaker}) {
      SCOPED_TRACE(std::string(c.file) + (output == Output::Card ? " on the card" : " on the speaker"));
      DriverRig rig;
      // Every fixture is stored under the same name whatever its format, so the player has to
      // recognise it by its contents.
      rig.folder().write("Music.mod", moduleFixture(c.file));
      rig.run([&] {
        chooseOutput(rig, output);
        rig.call(1);
        const CpuRegisters loaded = rig.loadModule();
        EXPECT_EQ(loaded.ax, c.end == End::Refused ? 0x00FF : 0);
        // Leaves only the lambda, so the loop goes on with the next output or file. It stands
        // before the capture of stderr, which must be ended once begun.
        if (loaded.carry) return;
        rig.image().setWord(5, 64);
        ::testing::internal::CaptureStderr();
        rig.call(3);
        rig.render(10.0);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Finding the prefix at position 0 means that the text starts with it. Both sides are
        // truth values, so a line that appears without being expected fails as well.
        EXPECT_EQ(said.rfind("quill: the music stopped: ", 0) == 0, c.end == End::StopsWithALine) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.end == End::StopsWithALine ? 1 : 0) << said;
        // Still true where the music stopped by itself: the driver counts as playing until the
        // program calls stop or close.
        EXPECT_TRUE(rig.driver().playing());
        rig.call(5);
      });
    }
  }
}

// A module libxmp loads but has nothing to play in: the music stops at the first buffer with
// one line, the meters read 0, and the entries go on as ever.
TEST(DriverContainment, AModuleWithNothingToPlayStopsTheMusicWithOneLine) {
  DriverRig rig;
  rig.folder().write("Music.mod", moduleFixture("liq-no-channels.liq"));
  rig.run([&] {
    ::testing::internal::CaptureStderr();
    // Puts a level in the first meter beforehand, so that the zeros expected later must have been
    // written and are not just the image's initial state.
    rig.image().setWord(6, 33);
    rig.start();
    const Rendered out = rig.render(2.0);
    // Two seconds take 87 pulls, yet the text is expected exactly once, so the line must not be
    // repeated with every buffer.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quill: the music stopped: the module has nothing to play\n");
    EXPECT_TRUE(allSilent(out.stereo));
    for (const auto& levels : out.levels) EXPECT_EQ(levels, (std::array<std::uint16_t, 4>{0, 0, 0, 0}));
    rig.call(4);
    rig.call(3);  // started again: it stops again, and says so again
    ::testing::internal::CaptureStderr();
    rig.render(0.1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quill: the music stopped: the module has nothing to play\n");
    rig.call(5);
    EXPECT_FALSE(rig.driver().holdsModule());
  });
}

}  // namespace
}  // namespace quill
