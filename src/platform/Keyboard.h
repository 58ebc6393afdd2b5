// The keyboard BIOS: the keyboard interrupt's side (shift and lock state in the
// flag byte at 0040:0017, make codes turned into buffer words, Ctrl-Break) and
// the INT 16h side (AH=00h read, AH=01h peek) over the 16-word ring buffer,
// which holds 15 keys. A key that arrives when the buffer is full is dropped
// with a beep.
//
// Left out: Pause's suspend state (Pause without Ctrl does nothing),
// Ctrl+Alt+Del, Print Screen and SysReq, the AH=10h/11h enhanced calls (the
// magazine reads with AH=00h, which drops enhanced-only keys such as F11).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "host/Host.h"

namespace quill {

class Speaker;

class Keyboard {
 public:
  static constexpr int kBufferWords = 16;

  // The keyboard interrupt: one make or break code. Returns true when it was
  // Ctrl-Break (the buffer is then emptied and holds the word 0000h).
  bool keyEvent(PcKey key, bool down, Speaker& speaker);
  // Ctrl-Break as the BIOS handles it: buffer emptied, word 0000h stored.
  void storeBreak();

  // INT 16h AH=01h: the next word for AH=00h, if any (enhanced-only keys at
  // the head are dropped, grey keys' E0h character turned into 00h).
  std::optional<std::uint16_t> peek();
  // INT 16h AH=00h without the wait: takes the next word, if any.
  std::optional<std::uint16_t> take();
  void clearBuffer() { head_ = tail_ = 0; }

  std::uint8_t flags() const { return flags_; }
  void setFlags(std::uint8_t flags) { flags_ = flags; }

 private:
  void enqueue(std::uint16_t word, Speaker& speaker);
  void updateModifier(PcKey key, bool down);
  bool toggleLock(PcKey key, bool down);
  void dropUnreadable();

  std::array<std::uint16_t, kBufferWords> buffer_{};
  int head_ = 0;
  int tail_ = 0;
  std::uint8_t flags_ = 0x20;   // Num Lock on, as the BIOS leaves it at boot
  std::uint8_t locksHeld_ = 0;  // lock keys down, so a held key toggles once
  bool leftCtrl_ = false, rightCtrl_ = false, leftAlt_ = false, rightAlt_ = false;
  bool insertHeld_ = false;
};

}  // namespace quill
