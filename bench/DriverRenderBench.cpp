// What the sound driver and the virtual host cost: the time to render one
// 1024-frame stereo buffer (what the SDL host pulls at a time) of the built
// Music.mod through the driver image in QUILLDAT.DAT, on the sound card and on
// the PC speaker, and the time of a whole headless run of the magazine.
//
//   quill_bench [--benchmark_repetitions=N] [--benchmark_filter=REGEX]
//
// The counters: audio_s, the seconds of sound rendered per second (how many
// times faster than real time); virtual_s, the same for a run's virtual time;
// run_length_s, the virtual length of one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "driver/MusicDriver.h"
#include "host/present/DataFolder.h"
#include "host/virtual/ReplayScript.h"
#include "host/virtual/VirtualHost.h"
#include "platform/Pc.h"
#include "shell/Magazine.h"
#include "sound/SoundDriver.h"
#include "support/TestHost.h"

namespace quill {
namespace {

constexpr std::size_t kFramesPerBuffer = 1024;
constexpr double kBufferSeconds = double(kFramesPerBuffer) / kAudioRateHz;

enum class Output { Card, SlowSpeaker };

// Loads the driver as the magazine's start-up does, chooses the output, starts
// the music at full volume and renders buffer after buffer through the host's
// audio, so the song moves on from one iteration to the next.
void renderBuffer(benchmark::State& state, Output output) {
  test::TestHost host(QUILL_DATA_DIR);
  MusicDriver musicDriver;  // outlives the machine
  Pc pc(host, PcConfig{});
  pc.setFarCallTarget(&musicDriver);
  pc.run([&](Pc& machine) {
    SoundDriver driver;
    driverLoad(machine, driver, "QUILLDAT.DAT");
    if (output == Output::Card) {
      driverNoSpeaker(machine, driver);
    } else {
      driverSetup(machine, driver, 4, 75, 1, 7, 220);  // "Slow Computer (286)"
    }
    driverInit(machine, driver);
    if (const std::uint16_t error = driverLoadModule(machine, driver, "Music.mod"); error != 0) {
      state.SkipWithError(("Music.mod did not load, AX = " + std::to_string(error)).c_str());
      return;
    }
    driverSetVolume(machine, driver, 64);
    driverPlay(machine, driver);
    std::array<std::int16_t, 2 * kFramesPerBuffer> stereo{};
    for (auto _ : state) {
      host.audio().renderAudio(stereo.data(), kFramesPerBuffer);
      benchmark::DoNotOptimize(stereo.data());
      benchmark::ClobberMemory();
    }
    // What was timed must be the chosen output: the speaker is mono, the card stereo.
    bool sounded = false, mono = true;
    for (int buffer = 0; buffer < 50; ++buffer) {
      host.audio().renderAudio(stereo.data(), kFramesPerBuffer);
      for (std::size_t i = 0; i < stereo.size(); i += 2) {
        sounded |= stereo[i] != 0;
        mono &= stereo[i] == stereo[i + 1];
      }
    }
    if (!sounded || mono != (output == Output::SlowSpeaker)) state.SkipWithError("not the chosen output's sound");
    driverClose(machine, driver);
  });
  state.counters["audio_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBufferSeconds, benchmark::Counter::kIsRate);
}

// The title, "no speaker" answered, the menu, Esc and the farewell to the end,
// on the virtual host; from the answer on, the music is rendered as the
// virtual clock moves.
constexpr const char* kWholeRun = "7000 key n\n7050 key Enter\n9000 key Esc\n";
constexpr std::uint64_t kRunMarginUs = 60'000'000;

void wholeHeadlessRun(benchmark::State& state) {
  double virtualSeconds = 0;
  for (auto _ : state) {
    ReplayScript script = parseReplayScript(kWholeRun);
    VirtualHost::Settings settings;
    settings.untilUs = script.lastTimeUs() + kRunMarginUs;
    DataFolder data(QUILL_DATA_DIR);
    VirtualHost host(
        std::move(script), data, [](const std::string&, const VgaState&, std::uint64_t) {}, settings);
    MusicDriver musicDriver;
    Pc pc(host, PcConfig{});
    pc.setFarCallTarget(&musicDriver);
    int status = 0;
    try {
      status = pc.run(runMagazine);
    } catch (const HostStop& stop) {
      status = stop.status;
    }
    if (status != 0) {
      state.SkipWithError(("the run ended with status " + std::to_string(status)).c_str());
      break;
    }
    virtualSeconds += static_cast<double>(host.nowUs()) / 1e6;
  }
  state.counters["run_length_s"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kAvgIterations);
  state.counters["virtual_s"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(renderBuffer, card, Output::Card)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(renderBuffer, slowSpeaker, Output::SlowSpeaker)->Unit(benchmark::kMicrosecond);
BENCHMARK(wholeHeadlessRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill

BENCHMARK_MAIN();
