// The sound set-up dialogue and the start of the music.
#pragma once

namespace quill {

class Pc;
struct MagazineState;
struct SoundDriver;

// Asks about the PC speaker, hands the answer to the driver, loads and starts
// the music, switches to mode 13h and ramps the volume up. Never returns.
[[noreturn]] void runSoundSetup(Pc& pc, MagazineState& state, SoundDriver& driver);

}  // namespace quill
