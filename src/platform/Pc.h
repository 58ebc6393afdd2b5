// The emulated PC: the one object of a run that owns all machine state.
//
// It provides the BIOS, DOS and run-time services the magazine is written
// against (video modes and the DAC, the console text device, the keyboard BIOS
// and its flag byte, the mouse driver, the delay, DOS files, the heap and the
// program's end), under the names the magazine uses. It reaches the outside
// world only through the Host. No globals: two runs can live in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"
#include "host/VgaState.h"
#include "platform/Console.h"
#include "platform/DriverSound.h"
#include "platform/FarCall.h"
#include "platform/Heap.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/Speaker.h"
#include "platform/Trace.h"
#include "platform/VideoBios.h"

namespace quill {

struct PcConfig {
  bool mouseInstalled = true;
  TraceSink* trace = nullptr;  // no trace when null
  // The command line DOS shows at its prompt before the program starts.
  std::string startCommand = "QUILL";
};

// A DOS file handle as the program holds it.
using DataFile = int;

struct ReadResult {
  std::uint16_t count = 0;
  std::uint16_t dosError = 0;
};

// Thrown by endProgram to unwind the program's call chain; caught by run().
struct ProgramExit {
  int status = 0;
};

class Pc final : private MachineInput, private AudioSource {
 public:
  Pc(Host& host, PcConfig config);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;
  ~Pc();

  // Starts DOS's screen, initialises the run-time and runs the program until it
  // ends. Returns the exit status. Whatever way the run ends, the machine-level
  // releases registered with onRunEnd run before it returns.
  int run(const std::function<void(Pc&)>& program);

  // --- Video (INT 10h and VGA memory) ---
  void setVideoMode(std::uint8_t mode);
  std::uint8_t videoMode() const { return vga_.mode; }
  // DAC block write and read (AX=1012h / 1017h): count x (r, g, b).
  void writeDacBlock(int first, int count, const std::uint8_t* rgb);
  void readDacBlock(int first, int count, std::uint8_t* rgb);
  std::uint8_t* frameBuffer() { return vga_.graphicsMemory.data(); }
  std::uint8_t* textBuffer() { return vga_.textMemory.data(); }
  const VgaState& vga() const { return vga_; }

  // --- Keyboard (INT 16h and the flag byte) ---
  bool keyAvailable();
  std::uint8_t getKeyChar();
  std::uint16_t readKeyCode();
  bool testKeyboardFlag(std::uint8_t mask) const;
  void setKeyboardFlag(std::uint8_t mask, bool on);
  std::uint8_t keyboardFlagByte() const { return keyboard_.flags(); }

  // --- Mouse (INT 33h) ---
  void mouseCall(std::uint16_t& ax, std::uint16_t& bx, std::uint16_t& cx, std::uint16_t& dx);

  // --- Timing ---
  void delayMs(std::uint16_t ms);
  std::uint64_t nowUs() { return host_.nowUs(); }

  // --- Console text device ---
  void setTextColour(std::uint8_t colour);
  void clearConsole();
  void gotoCell(int column, int row);
  void writeText(std::string_view text);
  void writeChar(std::uint8_t ch);
  void writeLine(std::string_view text);
  std::uint8_t readChar();
  void skipLine();
  void setConsoleDirectWrite(bool on);
  const Console& console() const { return console_; }

  // --- DOS files ---
  // Returns the handle, or -1 with dosError set.
  DataFile openDataFile(std::string_view name, std::uint16_t& dosError);
  ReadResult readBytes(DataFile file, std::uint8_t* buffer, std::uint16_t count);
  std::uint16_t closeDataFile(DataFile file);

  // --- Heap and program end ---
  // A zero-filled block of the 40000-byte heap; stops with run-time error 203
  // when the heap cannot supply it.
  std::uint8_t* allocateBlock(std::size_t bytes);
  void freeBlock(std::uint8_t* block);
  // Registers an action for endProgram; the most recent runs first.
  void addShutdownAction(std::function<void()> action);
  // Registers a release that runs when the run ends, however it ends.
  void onRunEnd(std::function<void()> release);
  [[noreturn]] void endProgram(int status);
  [[noreturn]] void stopWithRuntimeError(int code);

  // --- Loaded code ---
  // A far call to `entry` inside a block the program loaded; does nothing
  // when no code runner is installed.
  void farCall(std::uint8_t* entry, CpuRegisters& registers);
  void setFarCallTarget(FarCallTarget* target) { farCallTarget_ = target; }

  // --- Sound ---
  // The PC speaker's beep (the bell).
  void beep();
  // The sound a loaded driver plays, mixed under the speaker; null for none.
  // When it returns, the host no longer renders the previous source.
  void setDriverAudio(DriverSound* source);

  Trace& trace() { return trace_; }
  Host& host() { return host_; }

 private:
  // MachineInput: the keyboard controller, the mouse and the window.
  void keyboardEvent(PcKey key, bool down) override;
  void mouseMoved(int x, int y) override;
  void mouseButtons(std::uint8_t buttons) override;
  void closeRequested() override;
  // AudioSource: what the host plays.
  void renderAudio(std::int16_t* stereoFrames, std::size_t frameCount) override;

  void showDosScreen();
  // The run-time's break test: ends the program when Ctrl-Break was noted.
  void checkBreak();
  // INT 16h AH=00h: waits for a key and takes its word from the buffer.
  std::uint16_t biosReadKey();
  void readInputLine();
  void echo(std::uint8_t ch) { console_.put(ch, true); }
  void runShutdownActions();
  void runEndReleases();
  // DOS standard output, one character at a time through the BIOS teletype.
  void writeDosStdout(std::string_view text);

  Host& host_;
  PcConfig config_;
  VgaState vga_;
  VideoBios video_;
  Speaker speaker_;
  Keyboard keyboard_;
  MouseDriver mouse_;
  Console console_;
  Heap heap_;
  Trace trace_;
  FarCallTarget* farCallTarget_ = nullptr;
  std::mutex driverAudioMutex_;  // held while the host renders the driver
  DriverSound* driverAudio_ = nullptr;
  std::optional<std::uint8_t> pendingSecondCode_;
  std::vector<std::function<void()>> shutdownActions_;
  std::vector<std::function<void()>> endReleases_;
  bool breakNoted_ = false;
};

}  // namespace quill
