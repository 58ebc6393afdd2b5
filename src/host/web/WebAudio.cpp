#include "host/web/WebAudio.h"

#include <emscripten.h>

namespace quill {
namespace {

constexpr int kChannels = 2;

// The page's side (quill-page.js): the worklet's count of frames played, -1
// while its sound does not run; a block of interleaved frames to play; the end.
EM_JS(double, pageSoundFramesPlayed, (), { return Module.quillPage.soundFramesPlayed(); });
EM_JS(void, pageSoundPlay, (const std::int16_t* frames, int count),
      { Module.quillPage.soundPlay(HEAP16.subarray(frames >> 1, (frames >> 1) + count * 2)); });
EM_JS(void, pageSoundStop, (), { Module.quillPage.soundStop(); });

std::uint64_t framesDueAt(std::uint64_t nowUs) { return nowUs * static_cast<std::uint64_t>(kAudioRateHz) / 1'000'000; }

}  // namespace

WebAudioOutput::WebAudioOutput(AudioSource& source)
    : source_(source), blocks_(static_cast<std::size_t>(kChannels * kBlockFrames * kPostBlocks)) {}

WebAudioOutput::~WebAudioOutput() { pageSoundStop(); }

void WebAudioOutput::keepFed(std::uint64_t nowUs) {
  const double played = pageSoundFramesPlayed();
  if (played < 0) {
    const std::uint64_t due = framesDueAt(nowUs);
    // After a long stall (a page in the background), skip ahead rather than render seconds at once.
    if (due > framesPulled_ + kAudioRateHz) framesPulled_ = due - kAudioRateHz;
    while (framesPulled_ + kBlockFrames <= due) renderBlock(false);
    return;
  }
  if (!pageSoundRuns_) {
    pageSoundRuns_ = true;
    pulledAtStart_ = framesPulled_;
  }
  // kRenderBlocks blocks are rendered together: the channel levels the program reads change
  // once a step (21 times a second), however smoothly the page's count of frames played runs.
  const std::uint64_t target = pulledAtStart_ + static_cast<std::uint64_t>(played) + kLeadFrames;
  while (framesPulled_ + kBlockFrames * kRenderBlocks <= target) {
    for (int block = 0; block < kRenderBlocks; ++block) renderBlock(true);
  }
}

void WebAudioOutput::renderBlock(bool post) {
  std::int16_t* block = blocks_.data() + static_cast<std::size_t>(kChannels * kBlockFrames * blocksHeld_);
  source_.renderAudio(block, kBlockFrames);
  framesPulled_ += kBlockFrames;
  if (!post) return;
  if (++blocksHeld_ < kPostBlocks) return;
  pageSoundPlay(blocks_.data(), kBlockFrames * kPostBlocks);
  blocksHeld_ = 0;
}

}  // namespace quill
