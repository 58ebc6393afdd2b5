/*
 * Turns key events into flag bits and buffer words, and hands the words out again in order.
 * keyEvent() looks for Ctrl-Break, then updates the modifiers and locks, and only then translates
 * the key, so the word reflects the state that includes this event. head_ is where words are read
 * and tail_ where they are stored; the two being equal means empty.
 */
#include "platform/Keyboard.h"

#include "platform/KeyTranslation.h"
#include "platform/Speaker.h"

namespace quill {
namespace {

std::uint8_t lockFlag(PcKey key) {
  if (key == kKeyCapsLock) return kFlagCapsLock;
  if (key == kKeyNumLock) return kFlagNumLock;
  if (key == kKeyScrollLock) return kFlagScrollLock;
  return 0;
}

}  // namespace

void Keyboard::updateModifier(PcKey key, bool down) {
  auto setFlag = [this](std::uint8_t flag, bool on) {
    flags_ = static_cast<std::uint8_t>(on ? (flags_ | flag) : (flags_ & ~flag));
  };
  if (key == kKeyLeftShift) setFlag(kFlagLeftShift, down);
  if (key == kKeyRightShift) setFlag(kFlagRightShift, down);
  if (key == kKeyCtrl) leftCtrl_ = down;
  if (key == kKeyRightCtrl) rightCtrl_ = down;
  if (key == kKeyAlt) leftAlt_ = down;
  if (key == kKeyRightAlt) rightAlt_ = down;
  // Recomputed from both sides, so letting go of one Ctrl while the other is held keeps the bit.
  setFlag(kFlagCtrl, leftCtrl_ || rightCtrl_);
  setFlag(kFlagAlt, leftAlt_ || rightAlt_);
}

bool Keyboard::toggleLock(PcKey key, bool down) {
  const std::uint8_t flag = lockFlag(key);
  if (flag == 0) return false;
  if (!down) {
    locksHeld_ = static_cast<std::uint8_t>(locksHeld_ & ~flag);
  } else if ((locksHeld_ & flag) == 0) {
    locksHeld_ = static_cast<std::uint8_t>(locksHeld_ | flag);
    flags_ ^= flag;
  }
  return true;
}

bool Keyboard::keyEvent(PcKey key, bool down, Speaker& speaker) {
  const bool ctrl = (flags_ & kFlagCtrl) != 0;
  // Tested before the lock keys, so Ctrl with Scroll Lock leaves the Scroll Lock flag as it was.
  if (down && ctrl && (key == kKeyPause || key == kKeyBreak || key == kKeyScrollLock)) {
    storeBreak();
    return true;
  }
  updateModifier(key, down);
  if (toggleLock(key, down)) return false;
  if (!down) {
    if (key.scanCode == 0x52) insertHeld_ = false;
    return false;
  }
  const std::optional<std::uint16_t> word = biosKeyWord(key, flags_);
  if (!word) return false;
  // Insert (grey, or the keypad's when it is not a digit) also toggles its flag.
  if ((*word & 0xFF00) == 0x5200 && (*word & 0xFF) != '0' && !insertHeld_) {
    // Stays set until the release, so typematic repeats store words but do not flip the flag
    // again.
    insertHeld_ = true;
    flags_ ^= kFlagInsert;
  }
  enqueue(*word, speaker);
  return false;
}

void Keyboard::storeBreak() {
  clearBuffer();
  buffer_[0] = 0x0000;
  tail_ = 1;
}

void Keyboard::enqueue(std::uint16_t word, Speaker& speaker) {
  // One slot stays unused: with head_ 0 and tail_ 15, next is 0 and the buffer counts as full.
  // Filling it would make full look like empty.
  const int next = (tail_ + 1) % kBufferWords;
  if (next == head_) {
    speaker.beep();
    return;
  }
  buffer_[static_cast<std::size_t>(tail_)] = word;
  tail_ = next;
}

void Keyboard::dropUnreadable() {
  while (head_ != tail_ && isEnhancedOnly(buffer_[static_cast<std::size_t>(head_)])) {
    head_ = (head_ + 1) % kBufferWords;
  }
}

std::optional<std::uint16_t> Keyboard::peek() {
  dropUnreadable();
  if (head_ == tail_) return std::nullopt;
  std::uint16_t word = buffer_[static_cast<std::size_t>(head_)];
  // The plain read gives grey keys as the keys they copy: character E0h
  // becomes 00h, and the keypad's Enter and / get their old scan codes back.
  if ((word & 0xFF) == 0xE0 && (word >> 8) != 0) word &= 0xFF00;
  if ((word >> 8) == 0xE0) {
    const std::uint16_t ch = word & 0xFF;
    // E02Fh becomes 352Fh and E00Dh becomes 1C0Dh.
    word = static_cast<std::uint16_t>(((ch == '/') ? 0x3500 : 0x1C00) | ch);
  }
  return word;
}

std::optional<std::uint16_t> Keyboard::take() {
  const std::optional<std::uint16_t> word = peek();
  if (word) head_ = (head_ + 1) % kBufferWords;
  return word;
}

}  // namespace quill
