// Answers the magazine's two sound questions for the reader, as the reader
// would: the keys of the answer typed one at a time, each when the
// magazine's line input waits for a key. The magazine sees exactly a
// reader's keys, so its run (and trace) is a reader's run.
//
//   card          N Enter          (no PC speaker: the sound card)
//   speaker-slow  Y Enter A Enter  (the speaker, a slow computer)
//   speaker-fast  Y Enter B Enter  (the speaker, a faster computer)
//
// Any host drives it: when the program waits for a key, the host asks
// nextKey() and, when there is one, presses and releases it instead of
// waiting.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "host/Host.h"

namespace quill {

enum class SoundAnswer { Card, SpeakerSlow, SpeakerFast };

// "card", "speaker-slow" or "speaker-fast"; nullopt for anything else.
std::optional<SoundAnswer> parseSoundAnswer(std::string_view text);
inline constexpr std::string_view kSoundAnswerNames = "card|speaker-slow|speaker-fast";

class AnswerTyping {
 public:
  AnswerTyping() = default;  // types nothing
  explicit AnswerTyping(std::optional<SoundAnswer> answer);

  // The next key to type, once; nullopt when all are typed.
  std::optional<PcKey> nextKey();
  bool finished() const { return next_ >= keys_.size(); }

 private:
  std::vector<PcKey> keys_;
  std::size_t next_ = 0;
};

}  // namespace quill
