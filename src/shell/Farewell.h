// The farewell: the closing credits fading in on the text screen while the
// music fades out; then the driver is released and the program ends.
#pragma once

namespace quill {

class Pc;
struct SoundDriver;

[[noreturn]] void runFarewell(Pc& pc, SoundDriver& driver);

}  // namespace quill
