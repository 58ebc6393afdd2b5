// The SDL host's sound card: an SDL audio device at 44100 Hz, 16-bit stereo,
// whose thread takes the sound in 1024-frame buffers (23 ms: it wakes some 43
// times a second). The program's thread mixes the sound ahead of it as the
// host's waits pass, a few hundred frames at a time, so that the driver's
// channel levels change every 6 to 12 ms of music; a frame then waits at most
// one buffer (23 ms) before the device takes it, or with nothing shown some
// 370 ms (see MixAhead).
// Without a usable device the sound is still pulled as time passes, from the
// program's thread, and dropped: the music is silent but runs on (and with it
// the driver's channel levels). A device lost while playing (unplugged) is
// closed, and the sound is pulled and dropped from then on, in step.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/Host.h"
#include "host/present/MixAhead.h"
#include "host/records/AudioRecord.h"

namespace quill {

class SdlAudioOutput {
 public:
  static constexpr int kBufferFrames = 1024;
  // Without a device, the sound is pulled this much at a time.
  static constexpr int kPullFrames = static_cast<int>(MixAhead::kMostFramesAtOnce);

  // clockStart: the time keepTime's nowUs counts from; volumePercent the
  // output level (the sound is mixed as ever, and scaled on its way out).
  explicit SdlAudioOutput(AudioSource& source,
                          std::chrono::steady_clock::time_point clockStart = std::chrono::steady_clock::now(),
                          int volumePercent = 100);
  // Closes the device; once it returns, the source is no longer called.
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  bool playing() const { return device_ != 0; }
  std::uint32_t device() const { return device_; }
  // SDL reports an output device gone: when it is this one, closes it and
  // goes on without, from nowUs.
  void deviceRemoved(std::uint32_t device, std::uint64_t nowUs);
  // Mixes the sound due by this time: ahead of the device, or without one
  // pulled and dropped. farAhead: the program's waits wake seldom (the window
  // minimised), so the sound is mixed far ahead (MixAhead::kFarLeadFrames)
  // for the device's thread to take without mixing.
  void keepTime(std::uint64_t nowUs, bool farAhead = false);

 private:
  static void pull(void* output, std::uint8_t* stream, int byteCount);
  static std::uint64_t framesDueAt(std::uint64_t nowUs);

  // Scales the frames the device takes by the output level.
  void applyVolume(std::int16_t* stereo, std::size_t frames) const;

  std::uint32_t device_ = 0;  // SDL_AudioDeviceID, 0 for none
  bool subsystemStarted_ = false;
  AudioSource& source_;
  std::chrono::steady_clock::time_point clockStart_;
  MixAhead ahead_;
  int volumePercent_ = 100;
  std::uint64_t framesPulled_ = 0;
  std::uint64_t keptUs_ = std::numeric_limits<std::uint64_t>::max();  // the last keepTime's
  bool keptFarAhead_ = false;
  std::vector<std::int16_t> scratch_;
  AudioRecord record_ = AudioRecord::fromEnvironment();
};

}  // namespace quill
