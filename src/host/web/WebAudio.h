// The web host's sound card: the page's Web Audio graph, which the browser
// starts on the first key or click.
//
// The machine's sound is rendered here, on the program's thread (so the
// driver's parameter block stays in the module's own memory, as with the
// virtual host), kRenderBlocks blocks at a time, and posted kPostBlocks blocks
// a message (few messages, since each wakes the worklet's thread) to the
// page's audio worklet, which plays them at 44100 Hz; the page tells how many
// frames it has played by now (the worklet's last report, few since each
// wakes the page, and the audio clock since). The blocks are rendered up to
// kLeadFrames ahead of what has been played, which covers the longest sleep
// of the host, the browser's late timers and the blocks held for the next
// message. The page's sound runs with the browser's 'playback'
// latency (bigger device buffers, fewer wake-ups of the audio threads), whose
// device latency in Chromium is some 40 ms more than 'interactive''s; the lead
// is that much less than a quarter second, so that the sound is heard about a
// quarter second after it is rendered. Until the page's sound runs,
// the sound is pulled as time passes and dropped, as the SDL host does without
// a device: the music runs on, silent, and with it the levels.
#pragma once

#include <cstdint>
#include <vector>

#include "host/Host.h"

namespace quill {

class WebAudioOutput {
 public:
  static constexpr int kBlockFrames = 1024;
  static constexpr int kRenderBlocks = 2;
  static constexpr int kPostBlocks = 4;
  // 210 ms: the quarter second of 'interactive''s latency less the 40 ms 'playback' adds.
  static constexpr std::uint64_t kLeadFrames = kAudioRateHz * 210 / 1000;

  explicit WebAudioOutput(AudioSource& source);
  // Stops the page's sound; once it returns, the source is no longer called.
  ~WebAudioOutput();
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;

  // Renders what is due: up to kLeadFrames past what the page has played,
  // or, while the page's sound does not run, what the clock has reached.
  void keepFed(std::uint64_t nowUs);

 private:
  void renderBlock(bool post);

  AudioSource& source_;
  std::uint64_t framesPulled_ = 0;
  bool pageSoundRuns_ = false;
  std::uint64_t pulledAtStart_ = 0;   // frames pulled when the page's sound started
  std::vector<std::int16_t> blocks_;  // kPostBlocks blocks, the first blocksHeld_ rendered
  int blocksHeld_ = 0;
};

}  // namespace quill
