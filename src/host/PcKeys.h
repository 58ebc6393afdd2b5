// Named keys of the PC keyboard, by their scan code set 1 make codes: the
// keys the keyboard BIOS handles itself, and the ones hosts press for a
// script's modifiers and Ctrl-Break.
#pragma once

#include "host/Host.h"

namespace quill {

// Keys the keyboard handles itself rather than (or besides) storing a word.
inline constexpr PcKey kKeyLeftShift{0x2A};
inline constexpr PcKey kKeyRightShift{0x36};
inline constexpr PcKey kKeyCtrl{0x1D};
inline constexpr PcKey kKeyRightCtrl{0x1D, true};
inline constexpr PcKey kKeyAlt{0x38};
inline constexpr PcKey kKeyRightAlt{0x38, true};
inline constexpr PcKey kKeyCapsLock{0x3A};
inline constexpr PcKey kKeyNumLock{0x45};
inline constexpr PcKey kKeyScrollLock{0x46};
inline constexpr PcKey kKeyPause{0x45, true};
// What the keyboard sends for Pause while Ctrl is held.
inline constexpr PcKey kKeyBreak{0x46, true};
inline constexpr PcKey kKeyPrintScreen{0x37, true};
// What the keyboard sends for Print Screen while Alt is held.
inline constexpr PcKey kKeySysReq{0x54};
inline constexpr PcKey kKeyInsert{0x52, true};
inline constexpr PcKey kKeyPadInsert{0x52};
inline constexpr PcKey kKeyDelete{0x53, true};
inline constexpr PcKey kKeyPadDelete{0x53};

}  // namespace quill
