// The music as the audio device pulls it: the module player through the chosen
// output, at the master volume read from the parameter block for every
// buffer, with the channel levels written back after every buffer.
//
// When the player stops by itself on a fault (see ModulePlayer), the music
// stays silent, the levels read 0, and one line on standard error says why;
// the magazine goes on.
//
// The host calls renderAudio on its audio thread or on the program's thread
// (the SDL host mixes ahead of its device from the program's waits), always
// under the emulated PC's lock for the driver's sound; nothing else touches
// the player while a Playback is attached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "driver/CardOutput.h"
#include "driver/DriverImage.h"
#include "driver/ModulePlayer.h"
#include "driver/SpeakerOutput.h"
#include "platform/DriverSound.h"

namespace quill::driver {

class Playback final : public DriverSound {
 public:
  // Starts `player` for the card (no speaker set-up) or for the speaker.
  // Check started() before attaching it.
  Playback(ModulePlayer& player, const DriverSettings& settings, ParameterBlock parameters,
           const std::optional<SpeakerSetup>& speaker);

  bool started() const { return started_; }
  void renderSound(std::int16_t* stereoFrames, std::size_t frameCount) override;
  // Sets the four levels to 0 (the meters go dark); only while detached.
  void clearLevels();

 private:
  float masterGain() const;
  void writeLevels();
  void reportFault();

  ModulePlayer& player_;
  ParameterBlock parameters_;
  int levelWindowFrames_;
  std::variant<CardOutput, SpeakerOutput> output_;
  bool started_;
  std::optional<float> lastGain_;  // the gain the previous buffer ended at
  bool faultReported_ = false;
};

}  // namespace quill::driver
