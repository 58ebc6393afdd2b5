/*
 * Renders an audio source's sound ahead into a ring of stereo frames and hands it out in order.
 * mixDue fills the ring from mixed_ on; take empties it from taken_ on and renders whatever is
 * lacking straight into the caller's buffer. tookUpTo records each take, from which playPosition
 * estimates where playback stands and so how far mixDue goes.
 */
#include "host/present/MixAhead.h"

#include <algorithm>

namespace quill {
namespace {

constexpr std::size_t kChannels = 2;

std::uint64_t framesIn(std::uint64_t us) { return us * static_cast<std::uint64_t>(kAudioRateHz) / 1'000'000; }

}  // namespace

// The ring holds the longer of the two leads, and playPosition never passes taken_, so mixDue
// cannot overwrite frames not yet taken.
MixAhead::MixAhead(AudioSource& source, std::size_t deviceFrames)
    : source_(source),
      nearLeadFrames_(deviceFrames + kHeadroomFrames),
      ring_(kChannels * std::max(deviceFrames + kHeadroomFrames, kFarLeadFrames)),
      scratch_(kChannels * kMostFramesAtOnce) {}

void MixAhead::mix(std::int16_t* stereoFrames, std::size_t frameCount) {
  while (frameCount > 0) {
    const std::size_t frames = std::min(frameCount, kMostFramesAtOnce);
    source_.renderAudio(stereoFrames, frames);
    stereoFrames += kChannels * frames;
    frameCount -= frames;
  }
}

// With taken_ 3072 and a last take of 1024, a time 100 frames after that take gives 2148, one 100
// frames before it 1948; however late the next take, the result stops at 3072.
std::uint64_t MixAhead::playPosition(std::uint64_t nowUs) const {
  const std::uint64_t bufferStart = taken_ - lastTakeFrames_;
  if (nowUs < lastTakeUs_) {
    const std::uint64_t before = framesIn(lastTakeUs_ - nowUs);
    return bufferStart > before ? bufferStart - before : 0;
  }
  return bufferStart + std::min(framesIn(nowUs - lastTakeUs_), lastTakeFrames_);
}

// In a ring of 16384 frames, 512 frames from frame 16000 split into 384 at its end and 128 at its
// start; without a wrap the second part is empty.
void MixAhead::copyRing(std::uint64_t frame, std::size_t frameCount, std::int16_t* stereoFrames, bool intoRing) {
  const std::size_t ringFrames = ring_.size() / kChannels;
  const auto at = static_cast<std::size_t>(frame % ringFrames);
  const std::size_t first = std::min(frameCount, ringFrames - at);
  const std::size_t parts[2][3] = {{at, 0, first}, {0, first, frameCount - first}};
  for (const auto& [ringAt, bufferAt, frames] : parts) {
    std::int16_t* ring = ring_.data() + kChannels * ringAt;
    std::int16_t* buffer = stereoFrames + kChannels * bufferAt;
    if (intoRing) {
      std::copy_n(buffer, kChannels * frames, ring);
    } else {
      std::copy_n(ring, kChannels * frames, buffer);
    }
  }
}

void MixAhead::mixDue(std::uint64_t nowUs) {
  const std::lock_guard<std::mutex> rendering(sourceMutex_);
  for (;;) {
    std::uint64_t from = 0;
    std::size_t frames = 0;
    {
      const std::lock_guard<std::mutex> lock(ringMutex_);
      if (lastTakeFrames_ == 0) return;  // the device has not started
      const std::uint64_t targetFrames = playPosition(nowUs) + leadFrames();
      // Compared as a sum because the counts are unsigned: after a return to the shorter lead
      // mixed_ can lie beyond the target, and a difference would wrap.
      if (targetFrames < mixed_ + kFewestFramesAtOnce) return;
      from = mixed_;
      frames = static_cast<std::size_t>(std::min<std::uint64_t>(targetFrames - mixed_, kMostFramesAtOnce));
    }
    // Rendered outside the ring's lock: the device takes what is mixed
    // meanwhile. Only a holder of sourceMutex_ moves mixed_.
    source_.renderAudio(scratch_.data(), frames);
    const std::lock_guard<std::mutex> lock(ringMutex_);
    copyRing(from, frames, scratch_.data(), /*intoRing=*/true);
    mixed_ = from + frames;
  }
}

void MixAhead::take(std::int16_t* stereoFrames, std::size_t frameCount, std::uint64_t nowUs) {
  {
    const std::lock_guard<std::mutex> lock(ringMutex_);
    if (mixed_ - taken_ >= frameCount) {
      copyRing(taken_, frameCount, stereoFrames, /*intoRing=*/false);
      tookUpTo(frameCount, nowUs);
      return;
    }
  }
  // Short of mixed sound: mix the rest here, after any mix the program's
  // thread has under way.
  const std::lock_guard<std::mutex> rendering(sourceMutex_);
  const std::lock_guard<std::mutex> lock(ringMutex_);
  // Counted afresh, since a mix that held sourceMutex_ may have added frames after the first
  // check.
  const auto ahead = static_cast<std::size_t>(std::min<std::uint64_t>(mixed_ - taken_, frameCount));
  copyRing(taken_, ahead, stereoFrames, /*intoRing=*/false);
  mix(stereoFrames + kChannels * ahead, frameCount - ahead);
  tookUpTo(frameCount, nowUs);
}

void MixAhead::tookUpTo(std::size_t frameCount, std::uint64_t nowUs) {
  taken_ += frameCount;
  // Frames rendered straight into the device's buffer bypass the ring, so mixed_ catches up here,
  // keeping mixed_ - taken_ from wrapping.
  mixed_ = std::max(mixed_, taken_);
  lastTakeFrames_ = frameCount;
  lastTakeUs_ = nowUs;
}

}  // namespace quill
