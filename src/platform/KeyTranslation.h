// Keyboard BIOS key translation: the word the INT 9 handler of an AT BIOS
// for the 101/102-key (enhanced) keyboard puts into the keyboard buffer for a
// make code under a given shift state, US layout.
//
// Provides: the flag byte bits of 0040:0017, the translation of every key of
// the keyboard under Shift, Ctrl, Alt, Caps Lock and Num Lock, and the test for
// the codes only the enhanced reads (INT 16h AH=10h/11h) return.
// Leaves out (to the keyboard and the INT 16h reads): keeping the flag byte,
// Ctrl-Break, Pause, Print Screen and SysReq actions, Ctrl+Alt+Del, Alt+keypad
// character entry, and the rewriting of the stored word for each INT 16h read.
//
// Stored words follow the enhanced BIOS: grey keys carry character E0h
// (grey Up 48E0h), keypad Enter and keypad / carry scan code E0h (E00Dh, E02Fh),
// and combinations new on this keyboard whose scan code would pass for an old
// one carry character F0h (Alt+[ 1AF0h, keypad 5 without Num Lock 4CF0h).
#pragma once

#include <cstdint>
#include <optional>

#include "host/Host.h"
#include "host/PcKeys.h"

namespace quill {

// Bits of the keyboard flag byte at 0040:0017.
inline constexpr std::uint8_t kFlagRightShift = 0x01;
inline constexpr std::uint8_t kFlagLeftShift = 0x02;
inline constexpr std::uint8_t kFlagCtrl = 0x04;
inline constexpr std::uint8_t kFlagAlt = 0x08;
inline constexpr std::uint8_t kFlagScrollLock = 0x10;
inline constexpr std::uint8_t kFlagNumLock = 0x20;
inline constexpr std::uint8_t kFlagCapsLock = 0x40;
inline constexpr std::uint8_t kFlagInsert = 0x80;

// The buffer word (scan code high, character low) the BIOS stores for the
// make code of `key` with the flag byte `flags`; nullopt when it stores none.
// Alt is tested before Ctrl and Ctrl before Shift.
std::optional<std::uint16_t> biosKeyWord(PcKey key, std::uint8_t flags);

// True for a stored word that INT 16h AH=00h/01h drop: scan code above 84h
// (F11 8500h, Ctrl+Up 8DE0h) or character F0h with a nonzero scan code.
// Words with scan code E0h (keypad Enter, keypad /) are not among them.
bool isEnhancedOnly(std::uint16_t word);

}  // namespace quill
