// The sound mixed ahead for an audio device that takes it in large buffers,
// so that the device's thread wakes only once a buffer while the driver's
// channel levels still follow the music closely.
//
// The program's thread mixes as its waits and polls pass (mixDue), 128 to
// 512 frames at a time (3 to 11.6 ms of music, a level update each), up to
// the device's buffer and kHeadroomFrames beyond where the device plays;
// the device's thread takes what was mixed and mixes itself whatever is
// missing (the program in a long wait, or held up), so the sound never has
// a gap. A frame waits at most leadFrames (41 ms with a 1024-frame device
// buffer) between the mixer and the device. A program's thread that wakes
// seldom (a window with nothing shown, whose waits wake every quarter
// second) mixes far ahead instead (kFarLeadFrames), so that the device's
// thread still mixes nothing.
//
// The sound is mixed to where the device plays at the program's time, that
// time taken back from the device's last buffer when the program's clock is
// behind it: passes run together in one wake-up, each at its own time, mix
// in turn, each to its own place in the music, and so read the channel levels
// of their own time (the lead after it). Both threads may call in at
// once; the device's thread waits for the program's only where it must mix
// itself, never while the program's thread renders what the device does not
// need yet (the program's thread, at a lower priority, may be held up there
// by other work on a busy machine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/Host.h"

namespace quill {

class MixAhead {
 public:
  static constexpr std::size_t kMostFramesAtOnce = 512;
  static constexpr std::size_t kFewestFramesAtOnce = 128;
  // Mixed ahead beyond the device's buffer: enough for the program's 10 ms
  // passes, a little late, to keep the device's thread from mixing.
  static constexpr std::size_t kHeadroomFrames = 768;
  // Mixed ahead while the program's thread wakes seldom (mixFarAhead): a
  // quarter second's wake-ups apart, a device buffer and some 100 ms for a
  // late wake-up (371 ms in all).
  static constexpr std::size_t kFarLeadFrames = 16384;

  // deviceFrames: what the device takes at once.
  MixAhead(AudioSource& source, std::size_t deviceFrames);

  // On the program's thread: mixes up to leadFrames beyond where the device
  // plays at nowUs, once at least kFewestFramesAtOnce are wanted.
  void mixDue(std::uint64_t nowUs);
  // On the device's thread at nowUs: the next frameCount frames.
  void take(std::int16_t* stereoFrames, std::size_t frameCount, std::uint64_t nowUs);

  // On the program's thread: whether to mix kFarLeadFrames ahead, or the
  // device's buffer and kHeadroomFrames. Going back to the short lead, the
  // program's mixes wait until the device has played the sound mixed beyond it.
  void mixFarAhead(bool far) { farAhead_ = far; }
  // How far beyond where the device plays the sound is mixed.
  std::size_t leadFrames() const { return farAhead_ ? kFarLeadFrames : nearLeadFrames_; }

 private:
  // Renders frameCount frames, kMostFramesAtOnce at most a call.
  void mix(std::int16_t* stereoFrames, std::size_t frameCount);
  // Where the device plays, in frames from the start: through its last
  // buffer as time passes since it took it, and before that buffer for a
  // time before it took it.
  std::uint64_t playPosition(std::uint64_t nowUs) const;
  // Copies frameCount frames between the buffer and the ring from the
  // ring's frame `frame` on (wrapping).
  void copyRing(std::uint64_t frame, std::size_t frameCount, std::int16_t* stereoFrames, bool intoRing);
  // Notes the device's take of frameCount frames at nowUs; ringMutex_ held.
  void tookUpTo(std::size_t frameCount, std::uint64_t nowUs);

  AudioSource& source_;
  std::size_t nearLeadFrames_;
  bool farAhead_ = false;
  std::mutex sourceMutex_;             // held while rendering; taken before ringMutex_
  std::mutex ringMutex_;               // held while the ring or the counts below change or are read
  std::vector<std::int16_t> ring_;     // frames mixed ahead, at (frame % ring frames)
  std::vector<std::int16_t> scratch_;  // one mix, before the ring wraps it
  std::uint64_t mixed_ = 0;            // frames mixed so far, by either thread
  std::uint64_t taken_ = 0;            // frames the device has taken so far
  std::uint64_t lastTakeFrames_ = 0;   // 0 until the device first takes
  std::uint64_t lastTakeUs_ = 0;
};

}  // namespace quill
