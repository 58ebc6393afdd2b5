// The SDL host's frames while a program changes the screen every 10 ms pass,
// as the menu's arrow does: each frame shows the screen of the pass whose
// wait it is made in, at most one frame a VGA frame, and no pass's screen is
// shown twice. SDL's dummy video and audio drivers stand in for a desktop
// and a sound card; the host's present record says what it showed and when.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/VgaState.h"
#include "host/records/PresentRecord.h"
#include "host/sdl/SdlHost.h"
#include "support/CountingAudioSource.h"
#include "support/NoInput.h"

namespace quill {
namespace {

std::vector<PresentEntry> readPresents(const std::filesystem::path& file) {
  std::vector<PresentEntry> presents;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (const auto entry = parsePresentEntry(line)) presents.push_back(*entry);
  }
  return presents;
}

constexpr int kPasses = 100;
constexpr std::uint64_t kPassUs = 10'000;

struct Pass {
  std::uint64_t startUs = 0;
  std::uint64_t screen = 0;
};

TEST(SdlHostFrames, APassEveryTenMsIsShownInItsOwnWaitAtMostOnceAVgaFrame) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::filesystem::path record =
      std::filesystem::temp_directory_path() / ("quill-frames-" + std::to_string(::getpid()) + ".jsonl");
  ::setenv(kPresentRecordVariable, record.c_str(), 1);
  std::vector<Pass> passes;
  std::uint64_t endUs = 0;
  {
    SdlHost host(std::filesystem::temp_directory_path());
    ::unsetenv(kPresentRecordVariable);
    NoInput input;
    VgaState screen;
    screen.mode = kModeGraphics;
    screen.dac[3] = screen.dac[4] = screen.dac[5] = 63;  // colour 1 white, 0 black
    CountingSource source;
    host.attach(input, screen, source);
    for (int pass = 0; pass < kPasses; ++pass) {
      screen.graphicsMemory[static_cast<std::size_t>(pass)] = 1;  // a pixel a pass
      const std::uint64_t startUs = host.nowUs();
      passes.push_back({startUs, screenChecksum(screen)});
      host.waitUntil(startUs + kPassUs);
    }
    endUs = host.nowUs();
    host.detach();
  }
  const std::vector<PresentEntry> presents = readPresents(record);
  std::filesystem::remove(record);
  ASSERT_FALSE(presents.empty()) << "nothing was presented";

  std::set<std::uint64_t> shownScreens;
  for (const PresentEntry& present : presents) {
    // The pass whose wait the present was made in: the record's time is when
    // the present returned, which may be past that wait's deadline (the
    // first, whole frame on a slow machine), but before the next pass began.
    const Pass* during = nullptr;
    for (const Pass& pass : passes) {
      if (pass.startUs <= present.timeUs) during = &pass;
    }
    ASSERT_NE(during, nullptr) << "frame " << present.frame << " at " << present.timeUs << " us came before any pass";
    EXPECT_EQ(present.screen, during->screen) << "frame " << present.frame << " showed another pass's screen";
    EXPECT_TRUE(shownScreens.insert(present.screen).second) << "frame " << present.frame << " showed a screen again";
  }
  // Never faster than the VGA: at most a frame for each of its frames since
  // the host's clock began.
  EXPECT_LE(presents.size(), endUs / kVgaFrameIntervalUs + 1) << "in " << endUs << " us";
  // Shown as soon as the pass has drawn, not at the VGA frame's time: frames
  // that wait for their time come a frame interval apart (less only after
  // one was late by the difference), while most passes' frames fall due
  // within their waits and go out a pass (10 ms) after the one before.
  constexpr std::uint64_t kWellShortOfAFrameUs = kVgaFrameIntervalUs - 2000;
  std::size_t soonAfterTheLast = 0;
  for (std::size_t k = 1; k < presents.size(); ++k) {
    if (presents[k].timeUs - presents[k - 1].timeUs < kWellShortOfAFrameUs) ++soonAfterTheLast;
  }
  EXPECT_GT(soonAfterTheLast, 0u) << "every frame waited for its VGA frame's time";
  // And about as fast: some 70 of the 100 passes are shown (fewer on a busy machine).
  EXPECT_GE(presents.size(), passes.size() / 3);
}

}  // namespace
}  // namespace quill
