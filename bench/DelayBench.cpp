// How close the SDL host's waits come to their length: waitUntil, which the
// PC's delayMs calls, timed by the host's own clock in a real window, with the
// text cursor blinking (so frames are presented during the waits) and the
// sound device pulling silence. Prints one JSON line a wait length:
//
//   {"ms": N, "errors_us": [E, ...]}
//
// E is how late the wait returned, in microseconds (negative: early).
//
//   quill_delay_bench [--quick]
//
// Needs a display (the benchmark's private Xvfb).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "host/sdl/SdlHost.h"
#include "support/NoInput.h"

namespace {

struct WaitCase {
  std::uint64_t ms;
  int repeats;
  int quickRepeats;
};

constexpr WaitCase kCases[] = {
    {1, 200, 40}, {10, 100, 20}, {15, 60, 12}, {20, 60, 12}, {40, 40, 8}, {100, 20, 4}, {3000, 3, 1},
};

class Silence final : public quill::AudioSource {
 public:
  void renderAudio(std::int16_t* stereoFrames, std::size_t frameCount) override {
    std::memset(stereoFrames, 0, frameCount * 2 * sizeof(std::int16_t));
  }
};

// A text screen with a line on it and the cursor under it, as the start-up's pauses show.
quill::VgaState textScreen() {
  quill::VgaState screen;
  const std::string line = "Hey...watch your CAPS lock key go ON.";
  for (std::size_t i = 0; i < line.size(); ++i) {
    screen.textMemory[2 * i] = static_cast<std::uint8_t>(line[i]);
    screen.textMemory[2 * i + 1] = 0x0F;
  }
  for (std::size_t i = 0; i < screen.dac.size(); ++i) screen.dac[i] = static_cast<std::uint8_t>((i * 7) % 64);
  screen.cursorRow = 1;
  return screen;
}

}  // namespace

int main(int argc, char** argv) try {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  quill::SdlHost host(".");
  quill::NoInput input;
  Silence silence;
  const quill::VgaState screen = textScreen();
  host.attach(input, screen, silence);
  host.showStartScreen();
  for (const WaitCase& wait : kCases) {
    std::string errors;
    for (int i = 0; i < (quick ? wait.quickRepeats : wait.repeats); ++i) {
      const std::uint64_t deadlineUs = host.nowUs() + wait.ms * 1000;
      host.waitUntil(deadlineUs);
      const auto lateUs = static_cast<long long>(host.nowUs() - deadlineUs);
      errors += (errors.empty() ? "" : ", ") + std::to_string(lateUs);
    }
    std::printf("{\"ms\": %llu, \"errors_us\": [%s]}\n", static_cast<unsigned long long>(wait.ms), errors.c_str());
    std::fflush(stdout);
  }
  host.detach();
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "quill_delay_bench: %s\n", error.what());
  return 1;
}
