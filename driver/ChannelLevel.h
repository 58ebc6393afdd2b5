// A channel's level for the meters: how loud the channel is right now, 0..64.
//
// It is the channel's volume (0..64) times the strength of its sample around
// the play position: the largest magnitude in a window of sample frames from
// there on, as a fraction of full scale. So a level falls as a recorded note
// dies away, and is 0 while the channel's volume is 0, its sample has played
// out or the sample is silent there.
#pragma once

#include <cstdint>

namespace quill::driver {

// A sample's data as the module player holds it: signed 8-bit or signed
// 16-bit native frames, one channel.
struct SampleData {
  const void* frames = nullptr;
  int lengthFrames = 0;
  bool sixteenBit = false;
  bool looped = false;
  int loopStartFrames = 0;
  int loopEndFrames = 0;  // one past the loop's last frame
};

int channelLevel(int volume, const SampleData& sample, std::int64_t positionFrames, int windowFrames);

}  // namespace quill::driver
