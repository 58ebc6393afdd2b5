// The program's entry: the title screen faded in over what DOS left, the
// welcome lines and Caps Lock switched on.
#pragma once

namespace quill {

class Pc;
struct MagazineState;

void runStartup(Pc& pc, MagazineState& state);

}  // namespace quill
