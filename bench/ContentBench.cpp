// What the display services cost on the issue's own content: decoding each
// crunched screen, drawing a full article page, redrawing the four meters,
// a whole fade (26 block writes), and rendering a text and a graphics frame
// at the VGA's own size (720x400 and 320x200), before the window scales it
// (WindowBench.cpp times the scale).
//
//   quill_bench --benchmark_filter='Decode|Page|Meters|Fade|Render'
//
// The counters: bytes_s, stream bytes decoded a second; pixels_s, frame
// pixels rendered a second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "SampleScreens.h"
#include "content/IssueContent.h"
#include "display/Crunch.h"
#include "display/LevelMeters.h"
#include "display/MagazineState.h"
#include "display/Palette.h"
#include "host/present/VgaRenderer.h"
#include "platform/Pc.h"
#include "sections/ArticleCatalogue.h"
#include "support/TestHost.h"

namespace quill {
namespace {

// Argument k: 0 the title, 1..6 the review screens. Each stream grows the
// work with its length; a screen is at most 2000 cells whatever its length.
const CrunchedScreen& screenOf(std::int64_t k) {
  return k == 0 ? content::titleScreen : content::reviewScreens[static_cast<std::size_t>(k - 1)];
}

void decodeScreen(benchmark::State& state) {
  const CrunchedScreen& screen = screenOf(state.range(0));
  std::array<std::uint8_t, 2 * kTextScreenCells> cells{};
  for (auto _ : state) {
    decodeCrunched(screen.bytes, screen.length, cells.data(), 0);
    benchmark::DoNotOptimize(cells.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(screen.name));
  state.counters["bytes_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * screen.length, benchmark::Counter::kIsRate);
}
BENCHMARK(decodeScreen)->Name("DecodeCrunched")->DenseRange(0, 6);

// Runs body(pc, state) on a machine in mode 13h over the article background.
template <typename Body>
void onArticleScreen(benchmark::State& state, Body body) {
  test::TestHost host;
  Pc pc(host, PcConfig{});
  pc.run([&](Pc& machine) {
    machine.setVideoMode(0x13);
    showImage(machine, content::articleBackground);
    body(machine, state);
  });
}

// The editorial's first page: all 14 slots filled, several lines of 53.
void drawFullPage(benchmark::State& state) {
  onArticleScreen(state, [](Pc& pc, benchmark::State& timed) {
    MagazineState magazine;
    for (auto _ : timed) {
      drawArticlePage(pc, magazine, 1, 1);
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(drawFullPage)->Name("DrawArticlePage");

// The four meters at levels that move the mark each time, as the music does.
void drawMeters(benchmark::State& state) {
  onArticleScreen(state, [](Pc& pc, benchmark::State& timed) {
    std::int16_t level = 0;
    for (auto _ : timed) {
      for (int channel = 1; channel <= kMeterChannels; ++channel) {
        drawLevelMeter(pc, static_cast<std::int16_t>((level + 16 * channel) % 65), channel);
      }
      level = static_cast<std::int16_t>((level + 7) % 65);
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK(drawMeters)->Name("FourLevelMeters");

// A whole fade out of the magazine palette: 26 block writes of 64 registers
// (the waits between them cost nothing on the test host).
void fadeOut(benchmark::State& state) {
  onArticleScreen(state, [](Pc& pc, benchmark::State& timed) {
    PaletteSnapshot snapshot;
    for (auto _ : timed) {
      setPalette(pc, content::magazinePalette);
      readPaletteBlock(pc, snapshot);
      fadePalette(pc, snapshot, true);
    }
  });
}
BENCHMARK(fadeOut)->Name("FadePalette");

// One frame as the host renders it: a review screen in text mode (720x400)
// and an article page in mode 13h (320x200).
void renderFrame(benchmark::State& state) {
  const bool text = state.range(0) == 0;
  test::TestHost host;
  Pc pc(host, PcConfig{});
  pc.run([&](Pc& machine) {
    bench::showSampleScreen(machine, text);
    RgbImage frame;
    for (auto _ : state) {
      renderScreen(machine.vga(), BlinkPhase{}, false, frame);
      benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetLabel(std::to_string(frame.width) + "x" + std::to_string(frame.height));
    state.counters["pixels_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frame.width * frame.height, benchmark::Counter::kIsRate);
  });
}
BENCHMARK(renderFrame)->Name("RenderFrame")->Arg(0)->Arg(1);

}  // namespace
}  // namespace quill
