/*
 * Turns an answer's name into an optional value, and that value into a queue of keys handed out
 * front to back.
 */
#include "host/present/SoundAnswer.h"

// The keys by their scan code set 1 make codes.

namespace quill {
namespace {

constexpr PcKey kKeyN{0x31, false};
constexpr PcKey kKeyY{0x15, false};
constexpr PcKey kKeyA{0x1E, false};
constexpr PcKey kKeyB{0x30, false};
constexpr PcKey kKeyEnter{0x1C, false};

}  // namespace

std::optional<SoundAnswer> parseSoundAnswer(std::string_view text) {
  // The match is exact: "Card" or "card " gives nullopt.
  if (text == "card") return SoundAnswer::Card;
  if (text == "speaker-slow") return SoundAnswer::SpeakerSlow;
  if (text == "speaker-fast") return SoundAnswer::SpeakerFast;
  return std::nullopt;
}

AnswerTyping::AnswerTyping(std::optional<SoundAnswer> answer) {
  // With no answer keys_ stays empty, so finished() holds from the start.
  if (!answer) return;
  switch (*answer) {
    case SoundAnswer::Card: keys_ = {kKeyN, kKeyEnter}; break;
    case SoundAnswer::SpeakerSlow: keys_ = {kKeyY, kKeyEnter, kKeyA, kKeyEnter}; break;
    case SoundAnswer::SpeakerFast: keys_ = {kKeyY, kKeyEnter, kKeyB, kKeyEnter}; break;
  }
}

std::optional<PcKey> AnswerTyping::nextKey() {
  if (finished()) return std::nullopt;
  // The check above keeps next_ in range; for Card it goes 0, 1, 2, then nullopt.
  return keys_[next_++];
}

}  // namespace quill
