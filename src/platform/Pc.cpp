/*
 * Carries out the services the magazine calls by handing them to the video, keyboard, mouse,
 * console and heap objects and to the Host. run attaches the machine to the host, puts up the DOS
 * screen, starts the console and then the program. The program ends by an exception: endProgram
 * and stopWithRuntimeError run the shutdown actions and throw ProgramExit, which run turns into a
 * status. A Ctrl-Break is only noted when it arrives and takes effect at the next checkBreak.
 */
#include "platform/Pc.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace quill {
namespace {

// Where the run-time reports its stops; fixed so that runs stay identical.
constexpr std::string_view kRuntimeErrorLocation = "0000:0E5C";

// What DOS left on the screen before the program started, up to the prompt
// at which the program's command was typed.
constexpr std::string_view kDosScreenToPrompt = "C:\\>cd \\mags\\quill\r\n\r\nC:\\MAGS\\QUILL>";

// DOS takes names up to this many characters.
constexpr std::size_t kMaxFileNameChars = 79;

constexpr std::uint16_t kDosFileNotFound = 2;
constexpr std::uint16_t kDosInvalidHandle = 6;
constexpr int kRuntimeHeapOverflow = 203;
constexpr int kRuntimeInvalidPointer = 204;

// A name that stays inside the magazine's folder: no drive, no directory.
bool isPlainFileName(std::string_view name) {
  // These names hold none of the characters searched for below, so they need a test of their own.
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:*?") == std::string_view::npos;
}

}  // namespace

// Members are initialised in the order the header declares them, so config_ is filled before
// mouse_ and trace_ read it. The parameter has been moved from by then.
Pc::Pc(Host& host, PcConfig config)
    : host_(host),
      config_(std::move(config)),
      video_(vga_),
      mouse_(vga_, config_.mouseInstalled),
      console_(video_, vga_, speaker_),
      trace_(config_.trace, [this] { return host_.nowUs(); }) {}

// Runs what is left when an exception that run does not catch ended the program; otherwise the
// list is already empty.
Pc::~Pc() {
  runEndReleases();
  host_.detach();
}

int Pc::run(const std::function<void(Pc&)>& program) {
  host_.attach(*this, vga_, *this);
  showDosScreen();
  console_.initialise();
  int status = 0;
  // The inner try turns ProgramExit into a status. HostStop passes it, also when raised during the
  // shutdown actions of endProgram(0), and the outer try then runs the releases, but no remaining
  // shutdown actions, before the caller gets it.
  try {
    try {
      program(*this);
      // A program that simply returns leaves the same way as one that calls endProgram, so its
      // shutdown actions run too.
      endProgram(0);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
  } catch (const HostStop& stop) {
    runEndReleases();
    trace_.exit(stop.status);
    throw;
  }
  runEndReleases();
  trace_.exit(status);
  return status;
}

void Pc::showDosScreen() {
  video_.setMode(kModeText);
  writeDosStdout(kDosScreenToPrompt);
  writeDosStdout(config_.startCommand);
  writeDosStdout("\r\n");
}

// --- Video ---

void Pc::setVideoMode(std::uint8_t mode) {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("setVideoMode", {static_cast<int>(mode)});
  video_.setMode(mode);
}

void Pc::writeDacBlock(int first, int count, const std::uint8_t* rgb) {
  trace_.dac(true, first, count, rgb);
  video_.writeDac(first, count, rgb);
}

void Pc::readDacBlock(int first, int count, std::uint8_t* rgb) {
  video_.readDac(first, count, rgb);
  // Traced after the read, because rgb holds the colours only then; a write can be traced
  // beforehand.
  trace_.dac(false, first, count, rgb);
}

// --- Keyboard ---

void Pc::keyboardEvent(PcKey key, bool down) {
  // Only noted here: ending the program throws, and the exception would start inside the host's
  // delivery of the key.
  if (keyboard_.keyEvent(key, down, speaker_)) breakNoted_ = true;
}

void Pc::closeRequested() {
  // The stored word 0000h gives a waiting biosReadKey something to return, so that getKeyChar
  // reaches its break test.
  keyboard_.storeBreak();
  breakNoted_ = true;
}

void Pc::mouseMoved(int x, int y) { mouse_.moved(x, y); }
void Pc::mouseButtons(std::uint8_t buttons) { mouse_.buttons(buttons); }

bool Pc::keyAvailable() {
  // The second half of an extended key counts as a waiting key, so readKeyCode can fetch it
  // without blocking.
  if (pendingSecondCode_) return true;
  host_.pumpInput();
  if (keyboard_.peek()) return true;
  host_.poll(false);
  return false;
}

std::uint16_t Pc::biosReadKey() {
  // A wake-up need not bring a readable key, since releases and shift keys store no word and take
  // drops enhanced-only ones. The buffer is therefore looked at again after each wait.
  for (;;) {
    host_.pumpInput();
    if (const std::optional<std::uint16_t> word = keyboard_.take()) return *word;
    host_.waitForInput();
  }
}

void Pc::checkBreak() {
  if (!breakNoted_) return;
  // Cleared before the program ends, since a shutdown action that writes text comes through here
  // again and would otherwise end the program a second time.
  breakNoted_ = false;
  trace_.breakTaken();
  keyboard_.clearBuffer();
  for (const char ch : {'^', 'C', '\r', '\n'}) echo(static_cast<std::uint8_t>(ch));
  endProgram(255);
}

std::uint8_t Pc::getKeyChar() {
  Trace::Scope scope(trace_, "getKeyChar", {});
  std::uint8_t ch = 0;
  if (pendingSecondCode_) {
    ch = *pendingSecondCode_;
    pendingSecondCode_.reset();
  } else {
    const std::uint16_t word = biosReadKey();
    ch = static_cast<std::uint8_t>(word & 0xFF);
    // Word 0000h is the one a break stores and is given as character 3. Another word with a zero
    // low byte is an extended key: Up, 4800h, gives 0 now and 48h on the next call.
    if (word == 0) {
      ch = 3;
    } else if (ch == 0) {
      pendingSecondCode_ = static_cast<std::uint8_t>(word >> 8);
    }
  }
  // Tested after the key is taken, so a break that ended the wait ends the program here instead of
  // returning 3.
  checkBreak();
  scope.traceCall(static_cast<int>(ch));
  return ch;
}

std::uint16_t Pc::readKeyCode() {
  Trace::Scope scope(trace_, "readKeyCode", {});
  const std::uint8_t ch = getKeyChar();
  std::uint16_t code = ch;
  // Up gives 0 and then 72, so the code is 256 + 72 = 328, which is key::kUp.
  if (ch == 0 && keyAvailable()) code = static_cast<std::uint16_t>(256 + getKeyChar());
  scope.traceCall(static_cast<int>(code));
  return code;
}

bool Pc::testKeyboardFlag(std::uint8_t mask) const { return (keyboard_.flags() & mask) == mask; }

void Pc::setKeyboardFlag(std::uint8_t mask, bool on) {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("setKeyboardFlag", {static_cast<int>(mask), on});
  // Input reaches the keyboard only inside host calls, so this read and
  // write-back cannot be split by a keystroke.
  std::uint8_t flags = keyboard_.flags();
  // Flips the bit only when it differs from the wanted state: flags 20h with mask 40h switched on
  // become 60h, and a repeated call changes nothing. This relies on a one-bit mask, as a partly
  // set group would be inverted.
  if (testKeyboardFlag(mask) != on) flags ^= mask;
  keyboard_.setFlags(flags);
}

// --- Mouse ---

void Pc::mouseCall(std::uint16_t& ax, std::uint16_t& bx, std::uint16_t& cx, std::uint16_t& dx) {
  Trace::Scope scope(trace_);
  // The arguments are kept apart because the driver overwrites its registers and the trace shows
  // both sides.
  const MouseRegisters in{ax, bx, cx, dx};
  MouseRegisters registers = in;
  const bool read = ax == 3;
  // Pumped before the driver is asked, so that the answer includes movement and presses the host
  // still had waiting.
  if (read) host_.pumpInput();
  const bool changed = mouse_.call(registers);
  if (read) {
    host_.mouseRead();
    host_.poll(changed);
  }
  ax = registers.ax;
  bx = registers.bx;
  cx = registers.cx;
  dx = registers.dx;
  if (scope.outermost()) {
    trace_.call("mouseCall", {in.ax, in.bx, in.cx, in.dx},
                TraceValue::ofList({registers.ax, registers.bx, registers.cx, registers.dx}));
  }
}

// --- Timing ---

void Pc::delayMs(std::uint16_t ms) {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("delayMs", {static_cast<int>(ms)});
  if (ms == 0) return;
  // The host gets a point in time, not a length: 20 ms asked for at 5000 us waits until 25000 us.
  host_.waitUntil(host_.nowUs() + static_cast<std::uint64_t>(ms) * 1000);
}

// --- Console ---

void Pc::setTextColour(std::uint8_t colour) {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("setTextColour", {static_cast<int>(colour)});
  console_.setTextColour(colour);
}

void Pc::clearConsole() {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("clearConsole", {});
  console_.clear();
}

void Pc::gotoCell(int column, int row) {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("gotoCell", {column, row});
  console_.gotoCell(column, row);
}

void Pc::writeText(std::string_view text) {
  Trace::Scope scope(trace_, "writeText", {text});
  // Tested once, ahead of the first character: a break already noted drops the whole text.
  checkBreak();
  scope.traceCall();
  for (const char c : text) console_.put(static_cast<std::uint8_t>(c), false);
}

void Pc::writeChar(std::uint8_t ch) {
  Trace::Scope scope(trace_, "writeChar", {static_cast<int>(ch)});
  checkBreak();
  scope.traceCall();
  console_.put(ch, false);
}

void Pc::writeLine(std::string_view text) {
  Trace::Scope scope(trace_, "writeLine", {text});
  checkBreak();
  scope.traceCall();
  for (const char c : text) console_.put(static_cast<std::uint8_t>(c), false);
  // Code 10 keeps the column, so 13 has to bring the cursor back to the first one.
  console_.put('\r', false);
  console_.put('\n', false);
}

void Pc::setConsoleDirectWrite(bool on) {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("setConsoleDirectWrite", {on});
  console_.setDirectWrite(on);
}

void Pc::readInputLine() {
  // A second code left over from an earlier key would otherwise be typed into the line; after Up,
  // 48h would appear as H.
  pendingSecondCode_.reset();
  std::string line;
  auto rubOut = [this, &line] {
    line.pop_back();
    // Code 8 erases nothing, so a space overwrites the character and another step back returns the
    // cursor. The line must not be empty here, which both callers check.
    for (const std::uint8_t ch : {'\b', ' ', '\b'}) echo(static_cast<std::uint8_t>(ch));
  };
  for (;;) {
    const std::uint8_t ch = getKeyChar();
    if (ch == 0) {
      pendingSecondCode_.reset();  // an extended key adds nothing
    } else if (ch == 13) {
      echo('\r');
      echo('\n');
      // The ending is kept in the line, so even an empty entry leaves two characters. readChar and
      // skipLine rely on this when they take the front character right after a refill.
      line += "\r\n";
      break;
    } else if (ch == 8 || ch == 19) {
      if (!line.empty()) rubOut();
    } else if (ch == 27 || ch == 1) {
      while (!line.empty()) rubOut();
    } else if (ch >= 32 && line.size() < Console::kMaxInputChars) {
      // Further characters are dropped without an echo. With CR LF added, a line is at most 128
      // characters long.
      line += static_cast<char>(ch);
      echo(ch);
    }
  }
  console_.pendingInput() = std::move(line);
}

std::uint8_t Pc::readChar() {
  Trace::Scope scope(trace_, "readChar", {});
  std::string& pending = console_.pendingInput();
  if (pending.empty()) readInputLine();
  const auto ch = static_cast<std::uint8_t>(pending.front());
  pending.erase(0, 1);
  scope.traceCall(static_cast<int>(ch));
  return ch;
}

void Pc::skipLine() {
  Trace::Scope scope(trace_, "skipLine", {});
  std::string& pending = console_.pendingInput();
  for (;;) {
    // With nothing pending this waits for a whole new line and discards it. If only "a" of "ab"
    // was read, it drops b, CR and LF.
    if (pending.empty()) readInputLine();
    const char ch = pending.front();
    pending.erase(0, 1);
    if (ch == '\r') {
      if (!pending.empty() && pending.front() == '\n') pending.erase(0, 1);
      break;
    }
  }
  scope.traceCall();
}

// --- DOS files ---

DataFile Pc::openDataFile(std::string_view name, std::uint16_t& dosError) {
  Trace::Scope scope(trace_);
  // Cut before the name is tested, opened and traced, so all three see the same one: of 90
  // characters the first 79 count.
  name = name.substr(0, std::min(name.size(), kMaxFileNameChars));
  FileOpen opened;
  if (isPlainFileName(name)) {
    opened = host_.files().open(name);
  } else {
    // A refused name looks like a missing file to the program and never reaches the host.
    opened.dosError = kDosFileNotFound;
  }
  dosError = opened.dosError;
  // readBytes and closeDataFile answer a negative handle with error 6 themselves, so a failed open
  // can be passed on to them.
  const DataFile file = opened.dosError == 0 ? opened.handle : -1;
  if (scope.outermost()) {
    trace_.call("openDataFile", {name}, TraceValue::ofList({file, opened.dosError}));
  }
  return file;
}

ReadResult Pc::readBytes(DataFile file, std::uint8_t* buffer, std::uint16_t count) {
  Trace::Scope scope(trace_);
  ReadResult result;
  if (file < 0) {
    result.dosError = kDosInvalidHandle;
  } else {
    const FileRead read = host_.files().read(file, buffer, count);
    result.count = static_cast<std::uint16_t>(read.count);
    result.dosError = read.dosError;
  }
  if (scope.outermost()) {
    trace_.call("readBytes", {file, static_cast<int>(count)}, TraceValue::ofList({result.count, result.dosError}));
  }
  return result;
}

std::uint16_t Pc::closeDataFile(DataFile file) {
  Trace::Scope scope(trace_);
  const std::uint16_t error = file < 0 ? kDosInvalidHandle : host_.files().close(file);
  if (scope.outermost()) trace_.call("closeDataFile", {file}, static_cast<int>(error));
  return error;
}

// --- Heap and program end ---

std::uint8_t* Pc::allocateBlock(std::size_t bytes) {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("allocateBlock", {static_cast<long long>(bytes)});
  std::uint8_t* block = heap_.allocate(bytes);
  // This call throws, so a caller never gets null and needs no check.
  if (!block) stopWithRuntimeError(kRuntimeHeapOverflow);
  return block;
}

void Pc::freeBlock(std::uint8_t* block) {
  Trace::Scope scope(trace_);
  if (scope.outermost()) trace_.call("freeBlock", {});
  if (!heap_.free(block)) stopWithRuntimeError(kRuntimeInvalidPointer);
}

void Pc::addShutdownAction(std::function<void()> action) { shutdownActions_.push_back(std::move(action)); }

void Pc::onRunEnd(std::function<void()> release) { endReleases_.push_back(std::move(release)); }

void Pc::runShutdownActions() {
  while (!shutdownActions_.empty()) {
    // Taken off the list before it runs, so an action that throws or ends the program itself is
    // not run again, and one added meanwhile comes next.
    std::function<void()> action = std::move(shutdownActions_.back());
    shutdownActions_.pop_back();
    action();
  }
}

void Pc::runEndReleases() {
  while (!endReleases_.empty()) {
    // Emptying the list as it goes is what lets both run and the destructor call this without
    // releasing anything twice.
    std::function<void()> release = std::move(endReleases_.back());
    endReleases_.pop_back();
    release();
  }
}

void Pc::endProgram(int status) {
  trace_.call("endProgram", {status});
  const Trace::TopLevel shutdown(trace_);
  // The actions run before the throw, while the objects on the program's call chain still exist.
  runShutdownActions();
  throw ProgramExit{status};
}

void Pc::stopWithRuntimeError(int code) {
  trace_.call("stopWithRuntimeError", {code});
  {
    const Trace::TopLevel shutdown(trace_);
    // Run ahead of the message, so that an action which clears the screen or changes the mode does
    // not wipe it out.
    runShutdownActions();
  }
  char number[8];
  // Three digits with leading zeros: 203 stays 203, and 5 would become 005.
  std::snprintf(number, sizeof number, "%03d", code % 1000);
  writeDosStdout("Runtime error " + std::string(number) + " at " + std::string(kRuntimeErrorLocation) + ".\r\n");
  throw ProgramExit{code};
}

void Pc::writeDosStdout(std::string_view text) {
  for (const char c : text) video_.teletype(static_cast<std::uint8_t>(c), 7, speaker_);
}

// --- Sound ---

void Pc::beep() { speaker_.beep(); }

void Pc::setDriverAudio(AudioSource* source) {
  const std::lock_guard<std::mutex> lock(driverAudioMutex_);
  driverAudio_ = source;
}

void Pc::renderAudio(std::int16_t* stereoFrames, std::size_t frameCount) {
  std::fill(stereoFrames, stereoFrames + 2 * frameCount, std::int16_t{0});
  {
    const std::lock_guard<std::mutex> lock(driverAudioMutex_);
    if (driverAudio_) driverAudio_->renderAudio(stereoFrames, frameCount);
  }
  // Comes last because a driver fills the buffer and would overwrite a beep mixed in earlier.
  speaker_.mixInto(stereoFrames, frameCount);
}

// --- Loaded code ---

void Pc::farCall(std::uint8_t* entry, CpuRegisters& registers) {
  // Without a target the registers stay as they were, so the caller finds its own inputs in them.
  if (farCallTarget_) farCallTarget_->farCall(*this, entry, registers);
}

}  // namespace quill
