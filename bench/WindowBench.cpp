// What showing a frame costs the window when it scales on the processor, and
// what a second of PC-speaker sound costs its output stage.
//
//   quill_bench --benchmark_filter='WindowFrame|WindowArrow|SpeakerStage'
//
// WindowFrame: a whole frame, as after a mode change or a new palette: the
// picture rendered from VGA memory (a review screen in text mode, 720x400, or
// an article page in mode 13h, 320x200), the window's letterbox bars cleared
// and the picture's sharp scale written into the 4:3 view centred in a window
// of 640x480, 1920x1080 or 3840x2160. A view row that reads the same picture
// rows as the one above is a copy of it; the others are blended pixel by
// pixel. So it grows with the blended rows times the view's width, plus a
// copy of the other rows and the bars' fill (the window's pixels), plus a
// fixed cost a mode (the render: text mode's 288,000 picture pixels cost more
// than mode 13h's 64,000). Small windows blend nearly every row, large ones
// copy most: the time per window pixel falls as the window grows.
//
// WindowArrow: a frame of the menu, where only the bobbing arrow moved: the
// arrow drawn a column on, then the window's own steps for it (the rows that
// may differ, those rows rendered, the rectangles that did differ, their
// view pixels scaled, the shown memory remembered). It grows with the arrow's
// rectangle on screen, the view's scale squared, on top of the fixed cost of
// comparing and rendering the arrow's 21 rows.
//
// SpeakerStage: one second (44,100 device frames) of the PC-speaker output
// from a mixed signal at hand, so without the mixer: the pulse levels held,
// averaged to the device rate and shaped by the cone's filters. It grows with
// the device frames, and a little with the mixing rate (one level reduction
// a mixed sample): the set-ups of the "Slow" and "Fast" speaker choices (timer
// divisors 75 and 59) and the fastest a divisor can mix at (28, 42.6 kHz).
//
// The counters: view_pixels_s, window pixels written a second; audio_s,
// seconds of sound rendered a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SampleScreens.h"
#include "content/IssueContent.h"
#include "display/Palette.h"
#include "driver/SpeakerOutput.h"
#include "host/Host.h"
#include "host/present/ScreenChanges.h"
#include "host/present/SharpScaler.h"
#include "host/present/VgaRenderer.h"
#include "host/sdl/SdlWindow.h"
#include "platform/Pc.h"
#include "shell/MainMenu.h"
#include "support/TestHost.h"

namespace quill {
namespace {

struct WindowSize {
  int width;
  int height;
};
constexpr std::array<WindowSize, 3> kWindowSizes = {{{640, 480}, {1920, 1080}, {3840, 2160}}};

// A window's pixels, 0x00RRGGBB as X's 24-bit visuals lay them out, and the
// scale of one picture size into its 4:3 view.
struct WindowPixels {
  WindowPixels(const RgbImage& picture, WindowSize size)
      : width(size.width),
        height(size.height),
        pixels(static_cast<std::size_t>(size.width) * size.height),
        view(letterboxedView(size.width, size.height)) {
    scaler.prepare(picture.width, picture.height, view.width, view.height);
  }
  std::uint32_t* viewTopLeft() { return pixels.data() + static_cast<std::ptrdiff_t>(view.y) * width + view.x; }
  void scale(const RgbImage& picture, PixelRect area) {
    scaler.scale(picture, area, viewTopLeft(), width, ChannelShifts{});
  }
  // The view rows that read other picture rows, or with another weight,
  // than the row above: those are blended, the others copied.
  int blendedRows(int pictureHeight) const {
    const std::vector<ScaleTap> rows =
        sharpScaleTaps(pictureHeight, wholeFactor(pictureHeight, view.height), view.height);
    int blended = 1;
    for (std::size_t y = 1; y < rows.size(); ++y) {
      const ScaleTap& a = rows[y - 1];
      const ScaleTap& b = rows[y];
      if (a.first != b.first || a.second != b.second || a.weight != b.weight) ++blended;
    }
    return blended;
  }
  std::string label() const {
    return std::to_string(view.width) + "x" + std::to_string(view.height) + " in " + std::to_string(width) + "x" +
           std::to_string(height);
  }

  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  ViewRect view;
  SharpScaler scaler;
};

void countViewPixels(benchmark::State& state, double pixelsPerFrame) {
  state.counters["view_pixels_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * pixelsPerFrame, benchmark::Counter::kIsRate);
}

// Arguments: 0 text mode, 1 mode 13h; the window size's index.
void wholeFrame(benchmark::State& state) {
  const bool text = state.range(0) == 0;
  const WindowSize size = kWindowSizes[static_cast<std::size_t>(state.range(1))];
  test::TestHost host;
  Pc pc(host, PcConfig{});
  pc.run([&](Pc& machine) {
    bench::showSampleScreen(machine, text);
    RgbImage picture;
    renderScreen(machine.vga(), BlinkPhase{}, true, picture);
    WindowPixels window(picture, size);
    const PixelRect whole{0, 0, window.view.width, window.view.height};
    for (auto _ : state) {
      renderScreen(machine.vga(), BlinkPhase{}, true, picture);
      std::fill(window.pixels.begin(), window.pixels.end(), 0u);
      window.scale(picture, whole);
      benchmark::DoNotOptimize(window.pixels.data());
      benchmark::ClobberMemory();
    }
    state.SetLabel((text ? "text " : "mode 13h ") + window.label() + ", " +
                   std::to_string(window.blendedRows(picture.height)) + " rows blended");
    countViewPixels(state, static_cast<double>(window.pixels.size()));
  });
}

void arrowFrame(benchmark::State& state) {
  const WindowSize size = kWindowSizes[static_cast<std::size_t>(state.range(0))];
  test::TestHost host;
  Pc pc(host, PcConfig{});
  pc.run([&](Pc& machine) {
    machine.setVideoMode(0x13);
    setPalette(machine, content::magazinePalette);
    showImage(machine, content::menuPicture);
    MenuState menu;
    menu.arrowColumn = 130;
    drawMenuCursor(machine, menu);
    RgbImage picture;
    renderScreen(machine.vga(), BlinkPhase{}, true, picture);
    RgbImage shownPicture = picture;
    VgaState shown = machine.vga();
    WindowPixels window(picture, size);
    double scaledPixels = 0;
    for (auto _ : state) {
      drawMenuCursor(machine, menu);
      const VgaState& now = machine.vga();
      for (const PixelRect& part :
           drawChangedParts(now, BlinkPhase{}, shown, BlinkPhase{}, false, picture, shownPicture)) {
        const PixelRect area = window.scaler.viewRectShowing(part);
        window.scale(shownPicture, area);
        scaledPixels += static_cast<double>(area.width) * area.height;
      }
      std::copy_n(now.graphicsMemory.begin(), kGraphicsWidth * kGraphicsHeight, shown.graphicsMemory.begin());
      benchmark::DoNotOptimize(window.pixels.data());
      benchmark::ClobberMemory();
    }
    const double perFrame = state.iterations() > 0 ? scaledPixels / static_cast<double>(state.iterations()) : 0;
    state.SetLabel("mode 13h " + window.label() + ", " + std::to_string(std::lround(perFrame)) + " pixels a frame");
    countViewPixels(state, perFrame);
  });
}

// A mixed signal: a full-scale 441 Hz triangle at the mixing rate.
driver::MonoSource triangleSource() {
  return [phase = 0](std::int16_t* samples, std::size_t count) mutable {
    constexpr int kPeriod = 100;
    for (std::size_t i = 0; i < count; ++i, phase = (phase + 1) % kPeriod) {
      const int rising = phase < kPeriod / 2 ? phase : kPeriod - phase;
      samples[i] = static_cast<std::int16_t>(rising * 65535 / (kPeriod / 2) - 32768);
    }
  };
}

// Argument: the timer divisor (the speaker's pulse rate and levels).
void speakerSecond(benchmark::State& state) {
  driver::SpeakerSetup setup;  // "Slow" apart from the divisor
  setup.timerDivisor = static_cast<int>(state.range(0));
  driver::SpeakerOutput output(setup, kAudioRateHz);
  const driver::MonoSource source = triangleSource();
  std::vector<std::int16_t> stereo(2 * static_cast<std::size_t>(kAudioRateHz));
  for (auto _ : state) {
    output.render(source, 1.0f, 1.0f, stereo.data(), static_cast<std::size_t>(kAudioRateHz));
    benchmark::DoNotOptimize(stereo.data());
    benchmark::ClobberMemory();
  }
  if (std::none_of(stereo.begin(), stereo.end(), [](std::int16_t s) { return s != 0; })) {
    state.SkipWithError("the speaker stage gave silence");
  }
  state.SetLabel("mixing at " + std::to_string(std::lround(setup.mixingRateHz())) + " Hz");
  state.counters["audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(wholeFrame)->Name("WindowFrame")->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(arrowFrame)->Name("WindowArrow")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(speakerSecond)->Name("SpeakerStage")->Arg(75)->Arg(59)->Arg(28)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quill
