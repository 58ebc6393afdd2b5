// Rendering the music into the device stream and keeping the levels current.
#include "driver/Playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quill::driver {
namespace {

// Joins a started module player to the output that converts its sound for the device. Player
// format and output are both chosen from the same optional speaker set-up and have to agree,
// because the output pulls its samples straight from the player. Each buffer then runs in a fixed
// order: read the volume, let the output pull, check for a fault, write the levels.
PlayerFormat playerFormat(const DriverSettings& settings, const std::optional<SpeakerSetup>& speaker) {
  PlayerFormat format;
  // A divisor of 75 with one pulse per sample gives 15909.09 Hz, rounded to 15909 for libxmp.
  if (speaker) {
    // A speaker driver mixes in mono, without interpolation, at its own rate.
    format.rateHz = static_cast<int>(std::lround(speaker->mixingRateHz()));
    // The speaker output asks for a count of mono samples; a stereo player would write twice as
    // many and overrun its buffer.
    format.mono = true;
    format.interpolate = false;
  } else {
    format.rateHz = settings.cardRateHz;
    format.stereoSeparationPercent = settings.stereoSeparationPercent;
  }
  return format;
}

std::variant<CardOutput, SpeakerOutput> makeOutput(const DriverSettings& settings,
                                                   const std::optional<SpeakerSetup>& speaker) {
  if (speaker) return SpeakerOutput(*speaker, kAudioRateHz);
  return CardOutput(settings.cardRateHz, kAudioRateHz);
}

}  // namespace

Playback::Playback(ModulePlayer& player, const DriverSettings& settings, ParameterBlock parameters,
                   const std::optional<SpeakerSetup>& speaker)
    : player_(player),
      parameters_(parameters),
      levelWindowFrames_(settings.levelWindowFrames),
      output_(makeOutput(settings, speaker)),
      started_(player.start(playerFormat(settings, speaker))) {}

float Playback::masterGain() const {
  // Words above 64 count as full volume: 100 gives a gain of 1.0, and 32 gives 0.5.
  const int volume = std::min<int>(parameters_.load(kMasterVolumeWord), kFullVolume);
  return static_cast<float>(volume) / kFullVolume;
}

void Playback::renderSound(std::int16_t* stereoFrames, std::size_t frameCount) {
  // An empty buffer must not move lastGain_, or the next one would skip the ramp from the old
  // volume.
  if (frameCount == 0) return;
  const float gain = masterGain();
  // The first buffer has no earlier gain and starts at its own, without a ramp.
  const float gainFrom = lastGain_.value_or(gain);
  lastGain_ = gain;
  // The mixer feeds either output: stereo frames for the card, mono samples for the speaker.
  const auto mix = [this](std::int16_t* samples, std::size_t frames) { player_.render(samples, frames); };
  std::visit([&](auto& output) { output.render(mix, gainFrom, gain, stereoFrames, frameCount); }, output_);
  if (!player_.fault().empty()) {
    reportFault();
    clearLevels();
    return;
  }
  writeLevels();
}

void Playback::reportFault() {
  // The fault stays set, so later buffers come here again.
  if (faultReported_) return;
  faultReported_ = true;
  std::fprintf(stderr, "quill: the music stopped: %s\n", player_.fault().c_str());
}

void Playback::writeLevels() {
  const std::array<int, kLevelCount> levels = player_.channelLevels(levelWindowFrames_);
  for (std::size_t channel = 0; channel < kLevelCount; ++channel) {
    parameters_.store(kFirstLevelWord + channel, static_cast<std::uint16_t>(levels[channel]));
  }
}

void Playback::clearLevels() {
  for (std::size_t channel = 0; channel < kLevelCount; ++channel) parameters_.store(kFirstLevelWord + channel, 0);
}

}  // namespace quill::driver
