// The magazine program: what runs on the emulated PC from start to end.
#pragma once

namespace quill {

class Pc;

// The program's single run; ends through endProgram or a run-time error stop.
void runMagazine(Pc& pc);

}  // namespace quill
