// The program's entry: the sound driver loaded, the title screen faded in
// over what DOS left, the welcome lines and Caps Lock switched on; then the
// sound set-up.
#pragma once

namespace quill {

class Pc;
struct MagazineState;
struct SoundDriver;

[[noreturn]] void runStartup(Pc& pc, MagazineState& state, SoundDriver& driver);

}  // namespace quill
