// The host: what a real or a virtual machine around the emulated PC provides.
//
// The emulated PC (src/platform) owns all machine state and reaches the outside
// world only through this interface: the clock and waits, input events, the
// picture, the audio device and the files of the magazine's folder. Two hosts
// implement it: the SDL host (a real window, keyboard, mouse and sound card) and
// the virtual host (a virtual clock, scripted input, pictures on request).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/VgaState.h"

namespace quill {

// A key of the PC keyboard, named by its scan code set 1 make code. `extended`
// marks the E0-prefixed keys (grey arrows and the like); Pause is {0x45, true}.
struct PcKey {
  std::uint8_t scanCode = 0;
  bool extended = false;
  friend bool operator==(PcKey, PcKey) = default;
};

// The machine side that the host drives: the keyboard controller and the
// mouse, as their interrupts would. Implemented by the emulated PC.
class MachineInput {
 public:
  // A make (down) or break (up) code; a typematic repeat is another make.
  virtual void keyboardEvent(PcKey key, bool down) = 0;
  // The pointer, in the mouse driver's virtual screen: x 0..639, y 0..199.
  virtual void mouseMoved(int x, int y) = 0;
  // Buttons held: bit 0 left, bit 1 right.
  virtual void mouseButtons(std::uint8_t buttons) = 0;
  // The window was closed: a break request, as Ctrl-Break.
  virtual void closeRequested() = 0;

 protected:
  ~MachineInput() = default;
};

// Sound the host plays: 16-bit signed stereo, interleaved, at kAudioRateHz.
// The SDL host pulls it from its audio thread; implementations are thread-safe.
class AudioSource {
 public:
  virtual void renderAudio(std::int16_t* stereoFrames, std::size_t frameCount) = 0;

 protected:
  ~AudioSource() = default;
};

inline constexpr int kAudioRateHz = 44100;

// Result of a file operation: a DOS error number, 0 when it worked.
struct FileOpen {
  int handle = -1;
  std::uint16_t dosError = 0;
};
struct FileRead {
  std::size_t count = 0;
  std::uint16_t dosError = 0;
};

// The magazine's drive: one folder, names looked up case-insensitively.
// The emulated DOS has already refused names that would leave the folder.
class HostFiles {
 public:
  virtual FileOpen open(std::string_view name) = 0;
  virtual FileRead read(int handle, std::uint8_t* buffer, std::size_t count) = 0;
  virtual std::uint16_t close(int handle) = 0;

 protected:
  ~HostFiles() = default;
};

// Thrown by a host to end a run from outside the program (a virtual run past
// its time limit, say). The emulated PC lets it through to its caller.
struct HostStop {
  int status = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Called once by the emulated PC before the program starts.
  virtual void attach(MachineInput& input, const VgaState& screen, AudioSource& audio) = 0;
  // Called when the emulated PC goes away: nothing of it may be used after.
  virtual void detach() = 0;

  // Microseconds since the program started.
  virtual std::uint64_t nowUs() = 0;
  // Waits until the clock reaches deadlineUs, delivering input and showing
  // frames meanwhile.
  virtual void waitUntil(std::uint64_t deadlineUs) = 0;
  // Waits until at least one input event has been delivered (the BIOS
  // waiting for a key). Callers test again and may call it repeatedly.
  virtual void waitForInput() = 0;
  // Delivers the input that has arrived by now, without waiting.
  virtual void pumpInput() = 0;
  // The program polled the keyboard or the mouse; foundInput tells whether
  // the poll found anything. The virtual host charges a fixed cost per poll;
  // the SDL host yields when a loop keeps finding nothing.
  virtual void poll(bool foundInput) = 0;
  // The program has just read the mouse's position and buttons (INT 33h
  // function 3): a host that latches quick presses may let them go now.
  virtual void mouseRead() {}

  virtual HostFiles& files() = 0;

  // The program has ended with this exit status; its last screen stays shown.
  virtual void programEnded(int status) = 0;
};

}  // namespace quill
