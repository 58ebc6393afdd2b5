// The SDL host's sound card: an SDL audio device at 44100 Hz, 16-bit stereo,
// pulling the machine's sound from SDL's audio thread in 512-frame buffers
// (about 12 ms each, so some 20 ms from the program to the speakers).
// Without a usable device the sound is still pulled as time passes, from the
// program's thread, and dropped: the music is silent but runs on (and with it
// the driver's channel levels). A device lost while playing (unplugged) is
// closed, and the sound is pulled and dropped from then on, in step.
#pragma once

#include <cstdint>
#include <vector>

#include "host/AudioRecord.h"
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
  std::uint32_t device() const { return device_; }
  // SDL reports an output device gone: when it is this one, closes it and
  // goes on without, from nowUs.
  void deviceRemoved(std::uint32_t device, std::uint64_t nowUs);
  // Without a device: pulls and drops the sound due by this time.
  void keepTime(std::uint64_t nowUs);

 private:
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 for none
  bool subsystemStarted_ = false;
  AudioSource& source_;
  std::uint64_t framesPulled_ = 0;
  std::vector<std::int16_t> scratch_;
  AudioRecord record_ = AudioRecord::fromEnvironment();

  static void pull(void* output, std::uint8_t* stream, int byteCount);

  static std::uint64_t framesDueAt(std::uint64_t nowUs);
};

}  // namespace quill
