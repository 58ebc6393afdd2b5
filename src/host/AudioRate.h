// The rate every host plays at, interleaved stereo: the PC's sound leaves it at this rate.
#pragma once

namespace quill {

inline constexpr int kAudioRateHz = 44100;

}  // namespace quill
