#include "host/sdl/SdlAudio.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/cli/UserMessage.h"

namespace quill {
namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * static_cast<int>(sizeof(std::int16_t));
constexpr const char* kNoSoundLine = "quill: no sound device; playing silently";

bool pathExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Whether there is anything for SDL's audio drivers to open: a sound server
// (PulseAudio or PipeWire) or an ALSA playback device. Without, the drivers
// would each print their own failures (ALSA a page of them) before SDL gives
// up, so the host does not ask them. A driver named by SDL_AUDIODRIVER is
// always tried.
bool soundDeviceToOpen() {
  const char* asked = std::getenv("SDL_AUDIODRIVER");
  if (asked && *asked) return true;
  const char* server = std::getenv("PULSE_SERVER");
  if (server && *server) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path folder(runtime);
    if (pathExists(folder / "pulse" / "native") || pathExists(folder / "pipewire-0")) return true;
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
  }
  return false;
}

}  // namespace

void SdlAudioOutput::pull(void* output, std::uint8_t* stream, int byteCount) {
  auto& self = *static_cast<SdlAudioOutput*>(output);
  self.record_.callback();
  const auto nowUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - self.clockStart_);
  auto* frames = reinterpret_cast<std::int16_t*>(stream);
  const auto frameCount = static_cast<std::size_t>(byteCount / kBytesPerFrame);
  self.ahead_.take(frames, frameCount, static_cast<std::uint64_t>(nowUs.count()));
  self.applyVolume(frames, frameCount);
}

void SdlAudioOutput::applyVolume(std::int16_t* stereo, std::size_t frames) const {
  if (volumePercent_ >= 100) return;
  for (std::size_t i = 0; i < frames * kChannels; ++i) {
    stereo[i] = static_cast<std::int16_t>(stereo[i] * volumePercent_ / 100);
  }
}

SdlAudioOutput::SdlAudioOutput(AudioSource& source, std::chrono::steady_clock::time_point clockStart, int volumePercent)
    : source_(source), clockStart_(clockStart), ahead_(source, kBufferFrames), volumePercent_(volumePercent) {
  if (!soundDeviceToOpen()) {
    tellUser(kNoSoundLine, MessageKind::Notice);
    record_.noDevice();
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    tellUser(std::string(kNoSoundLine) + " (" + SDL_GetError() + ")", MessageKind::Notice);
    record_.noDevice();
    return;
  }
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
    tellUser(std::string(kNoSoundLine) + " (" + SDL_GetError() + ")", MessageKind::Notice);
    record_.noDevice();
    return;
  }
  record_.opened(SDL_GetCurrentAudioDriver(), wanted.samples, wanted.freq);
  SDL_PauseAudioDevice(device_, 0);
}

std::uint64_t SdlAudioOutput::framesDueAt(std::uint64_t nowUs) {
  return nowUs * static_cast<std::uint64_t>(kAudioRateHz) / 1'000'000;
}

void SdlAudioOutput::deviceRemoved(std::uint32_t device, std::uint64_t nowUs) {
  if (device_ == 0 || device != device_) return;
  SDL_CloseAudioDevice(device_);
  record_.closed();
  device_ = 0;
  framesPulled_ = framesDueAt(nowUs);
  tellUser("quill: the sound device is gone; the music goes on without sound", MessageKind::Notice);
}

void SdlAudioOutput::keepTime(std::uint64_t nowUs, bool farAhead) {
  // The host calls at every step of its clock, many times a pass (each poll):
  // only a clock that moved has sound due.
  if (nowUs == keptUs_ && farAhead == keptFarAhead_) return;
  keptUs_ = nowUs;
  keptFarAhead_ = farAhead;
  if (device_ != 0) {
    ahead_.mixFarAhead(farAhead);
    ahead_.mixDue(nowUs);
    return;
  }
  const std::uint64_t due = framesDueAt(nowUs);
  // After a long stall, skip ahead rather than render seconds at once.
  if (due > framesPulled_ + kAudioRateHz) framesPulled_ = due - kAudioRateHz;
  scratch_.resize(static_cast<std::size_t>(kChannels * kPullFrames));
  while (framesPulled_ + kPullFrames <= due) {
    source_.renderAudio(scratch_.data(), kPullFrames);
    framesPulled_ += kPullFrames;
  }
}

SdlAudioOutput::~SdlAudioOutput() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    record_.closed();
  }
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace quill
