// A sound source that renders nothing and counts the frames asked of it, for
// the tests of the SDL sound output.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/Host.h"

namespace quill {

class CountingSource final : public AudioSource {
 public:
  void renderAudio(std::int16_t*, std::size_t frameCount) override { frames += frameCount; }
  std::atomic<std::size_t> frames = 0;  // pulled by the device's thread too
};

}  // namespace quill
