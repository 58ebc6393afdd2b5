/*
 * Plays the source through an SDL device, or keeps it advancing at the same rate when there is
 * none. With a device, SDL's callback takes frames from ahead_ and keepTime has ahead_ mix what is
 * due. Without one, keepTime renders blocks into a scratch buffer and drops them, counting them in
 * framesPulled_ against the host clock.
 */
#include "host/SdlAudio.h"

#include <SDL.h>

#include <string>

#include "host/UserMessage.h"

namespace quill {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * static_cast<int>(sizeof(std::int16_t));

}  // namespace

void SdlAudioOutput::pull(void* output, std::uint8_t* stream, int byteCount) {
  auto& self = *static_cast<SdlAudioOutput*>(output);
  self.record_.callback();
  const auto nowUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                           self.clockStart_);
  self.ahead_.take(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(byteCount / kBytesPerFrame),
                   static_cast<std::uint64_t>(nowUs.count()));
}

SdlAudioOutput::SdlAudioOutput(AudioSource& source, std::chrono::steady_clock::time_point clockStart)
    : source_(source), clockStart_(clockStart), ahead_(source, kBufferFrames) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    tellUser(std::string("quill: no sound (") + SDL_GetError() + ")", MessageKind::Notice);
    record_.noDevice();
    return;
  }
  // Lets the destructor shut the audio subsystem down even if opening the device fails below.
  subsystemStarted_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = kBufferFrames;
  wanted.callback = pull;
  wanted.userdata = this;
  // No changes allowed: SDL converts to whatever the device wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    tellUser(std::string("quill: no sound (") + SDL_GetError() + ")", MessageKind::Notice);
    record_.noDevice();
    return;
  }
  record_.opened(SDL_GetCurrentAudioDriver(), wanted.samples, wanted.freq);
  // SDL opens a device paused; the callback starts running from here.
  SDL_PauseAudioDevice(device_, 0);
}

std::uint64_t SdlAudioOutput::framesDueAt(std::uint64_t nowUs) {
  // Multiplying before dividing keeps the fraction: 10,000 microseconds give 441 frames.
  return nowUs * static_cast<std::uint64_t>(kAudioRateHz) / 1'000'000;
}

void SdlAudioOutput::deviceRemoved(std::uint32_t device, std::uint64_t nowUs) {
  if (device_ == 0 || device != device_) return;
  SDL_CloseAudioDevice(device_);
  record_.closed();
  device_ = 0;
  // Counting resumes from now, otherwise keepTime would take the time already played for a
  // backlog.
  framesPulled_ = framesDueAt(nowUs);
  tellUser("quill: the sound device is gone; the music goes on without sound", MessageKind::Notice);
}

void SdlAudioOutput::keepTime(std::uint64_t nowUs) {
  if (device_ != 0) {
    ahead_.mixDue(nowUs);
    return;
  }
  const std::uint64_t due = framesDueAt(nowUs);
  // After a long stall, skip ahead rather than render seconds at once.
  if (due > framesPulled_ + kAudioRateHz) framesPulled_ = due - kAudioRateHz;
  scratch_.resize(static_cast<std::size_t>(kChannels * kPullFrames));
  // Only whole blocks are rendered; the rest stays due for a later call.
  while (framesPulled_ + kPullFrames <= due) {
    source_.renderAudio(scratch_.data(), kPullFrames);
    framesPulled_ += kPullFrames;
  }
}

SdlAudioOutput::~SdlAudioOutput() {
  if (device_ != 0) {
    // Closing the device ends the callbacks, which use this object's members, before those are
    // destroyed.
    SDL_CloseAudioDevice(device_);
    record_.closed();
  }
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace quill
