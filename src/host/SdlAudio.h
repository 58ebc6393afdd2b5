// The SDL host's sound card: an SDL audio device at 44100 Hz, 16-bit stereo,
// pulling the machine's sound from SDL's audio thread in 512-frame buffers
// (about 12 ms each, so some 20 ms from the program to the speakers).
// Without a usable device the machine plays to nobody and runs on.
#pragma once

#include <cstdint>

#include "host/Host.h"

namespace quill {

class SdlAudioOutput {
 public:
  static constexpr int kBufferFrames = 512;

  explicit SdlAudioOutput(AudioSource& source);
  // Closes the device; once it returns, the source is no longer called.
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  bool playing() const { return device_ != 0; }

 private:
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 for none
  bool subsystemStarted_ = false;
};

}  // namespace quill
