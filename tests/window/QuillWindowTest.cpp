// The real quill in a real window: the executable on an X server of the
// test's own (Xvfb), its window read back pixel by pixel, a close request
// sent as a window manager sends it, keys typed through the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include "content/IssueContent.h"
#include "display/Crunch.h"
#include "driver/MusicDriver.h"
#include "host/present/DataFolder.h"
#include "host/records/PresentRecord.h"
#include "host/sdl/SdlHost.h"
#include "host/snapshot/Png.h"
#include "host/virtual/VirtualHost.h"
#include "platform/Pc.h"
#include "shell/Magazine.h"
#include "window/XSession.h"

namespace quill::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kQuillPath = QUILL_EXECUTABLE;
constexpr const char* kXvfbPath = QUILL_XVFB;
constexpr const char* kXdotoolPath = QUILL_XDOTOOL;
constexpr const char* kWindowTitle = "QUILL";

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kDefaultWindowWidth = 960;
constexpr int kDefaultWindowHeight = 720;

// The start-up's screens before the title is whole: DOS's screen fades out
// (520 ms), the title fades in (520 ms); then it stays 3000 ms.
constexpr milliseconds kTitleFadesMs{1040};
// Generous limits, for a machine busy with other work: each is many times
// what the step takes on an idle one.
constexpr milliseconds kWindowTimeout{30'000};
constexpr milliseconds kTitleTimeout{30'000};
constexpr milliseconds kMenuTimeout{30'000};
constexpr milliseconds kMusicTimeout{60'000};
constexpr milliseconds kEndTimeout{30'000};
constexpr milliseconds kCaptureTimeout{10'000};
constexpr milliseconds kToolTimeout{30'000};
constexpr milliseconds kPollInterval{50};
// A closed window must be gone at once: long before the program ends, at its
// next break test after the title's 3 s pause.
constexpr milliseconds kHideTimeout{1500};
// How long after the program's end its last screen is still to be presented.
constexpr milliseconds kLastScreenLook{1000};

// The sound device's bytes a second: 44100 Hz, 16-bit stereo.
constexpr double kAudioBytesPerSecond = 44100.0 * 4;
// The music is heard after the welcome (some 6.1 s) and the volume ramp (1 s).
constexpr double kMusicAfterSeconds = 8.0;
constexpr double kMusicRms = 300.0;

// The 16 text colours as a mode 03h screen shows them (8-bit RGB).
constexpr std::array<std::uint32_t, 16> kTextRgb = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Scaling blends neighbouring pixels only at their edges; inside a cell the
// colour is exact, give or take rounding.
constexpr int kColourTolerance = 3;

constexpr int kTextWidth = 720;
constexpr int kTextHeight = 400;
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kColumns = 80;
constexpr int kRows = 25;
// The text cursor covers lines 13..14 of its cell; lines above it never
// change while a screen only blinks.
constexpr int kLinesAboveCursor = 12;

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool written = false;  // by the title's decoder
};

// A crunched screen as it is decoded over a cleared screen.
std::vector<TextCell> decodedScreen(const CrunchedScreen& screen) {
  std::array<std::uint8_t, kColumns * kRows * 2> once{};
  std::array<std::uint8_t, kColumns * kRows * 2> again{};
  once.fill(0x00);
  again.fill(0xFF);
  decodeCrunched(screen.bytes, screen.length, once.data(), 0);
  decodeCrunched(screen.bytes, screen.length, again.data(), 0);
  std::vector<TextCell> cells(kColumns * kRows);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // A cell the decoder did not write keeps the two different fills; rows
    // past the 25th are not on the screen.
    if (once[2 * i] == again[2 * i] && once[2 * i + 1] == again[2 * i + 1]) {
      cells[i] = {once[2 * i], once[2 * i + 1], true};
    }
  }
  return cells;
}

// A cell whose inside is one colour: a full block in its foreground, a blank
// in its background.
struct ColourSample {
  int column = 0;
  int row = 0;
  std::uint32_t rgb = 0;
};

std::vector<ColourSample> colourSamples(const std::vector<TextCell>& cells) {
  std::map<std::uint32_t, std::vector<ColourSample>> byColour;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const TextCell& cell = cells[row * kColumns + column];
      if (!cell.written || (cell.attribute & 0x80)) continue;
      if (cell.character == 0xDB) {
        byColour[kTextRgb[cell.attribute & 15]].push_back({column, row, kTextRgb[cell.attribute & 15]});
      } else if (cell.character == ' ' || cell.character == 0x00 || cell.character == 0xFF) {
        const std::uint32_t rgb = kTextRgb[(cell.attribute >> 4) & 7];
        byColour[rgb].push_back({column, row, rgb});
      }
    }
  }
  // A few cells of each colour, spread over the screen.
  std::vector<ColourSample> samples;
  for (const auto& [rgb, cellsOfColour] : byColour) {
    for (const std::size_t i : {std::size_t{0}, cellsOfColour.size() / 2, cellsOfColour.size() - 1}) {
      samples.push_back(cellsOfColour[i]);
    }
  }
  return samples;
}

// Where a pixel of the 720x400 text picture lands in the window: the largest
// 4:3 rectangle, centred.
struct PictureView {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  explicit PictureView(const WindowPicture& window) {
    if (window.width * 3 > window.height * 4) {
      height = window.height;
      width = window.height * 4 / 3;
    } else {
      width = window.width;
      height = window.width * 3 / 4;
    }
    x = (window.width - static_cast<int>(width)) / 2;
    y = (window.height - static_cast<int>(height)) / 2;
  }
  // The window pixel at the centre of text-picture pixel (px, py).
  std::uint32_t at(const WindowPicture& window, int px, int py) const {
    const int wx = static_cast<int>(x + (px + 0.5) * width / kTextWidth);
    const int wy = static_cast<int>(y + (py + 0.5) * height / kTextHeight);
    return window.at(std::clamp(wx, 0, window.width - 1), std::clamp(wy, 0, window.height - 1));
  }
};

bool closeColours(std::uint32_t a, std::uint32_t b) {
  for (const int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kColourTolerance) {
      return false;
    }
  }
  return true;
}

std::string hexColour(std::uint32_t rgb) {
  std::ostringstream text;
  text << std::hex << std::uppercase << rgb;
  return "#" + std::string(6 - std::min<std::size_t>(6, text.str().size()), '0') + text.str();
}

// The samples that the picture does not show as expected, described.
std::vector<std::string> mismatchedSamples(const WindowPicture& window, const std::vector<ColourSample>& samples) {
  const PictureView view(window);
  std::vector<std::string> mismatches;
  for (const ColourSample& sample : samples) {
    for (const int dot : {2, 4, 6}) {
      for (const int line : {3, 7, 11}) {
        const std::uint32_t shown = view.at(window, sample.column * kCellWidth + dot, sample.row * kCellHeight + line);
        if (!closeColours(shown, sample.rgb)) {
          mismatches.push_back("cell (" + std::to_string(sample.column) + ", " + std::to_string(sample.row) +
                               ") shows " + hexColour(shown) + ", expected " + hexColour(sample.rgb));
          break;
        }
      }
    }
  }
  return mismatches;
}

// Whether two pictures of the window differ anywhere except where blinking
// could make them differ (blinking cells, the cursor's lines).
bool differOutsideBlinking(const WindowPicture& a, const WindowPicture& b, const std::vector<TextCell>& cells) {
  if (a.width != b.width || a.height != b.height) return true;
  const PictureView view(a);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      if (cells[row * kColumns + column].attribute & 0x80) continue;
      for (int line = 0; line < kLinesAboveCursor; ++line) {
        for (int dot = 0; dot < kCellWidth; ++dot) {
          const int px = column * kCellWidth + dot;
          const int py = row * kCellHeight + line;
          if (view.at(a, px, py) != view.at(b, px, py)) return true;
        }
      }
    }
  }
  return false;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file as a picture, once it is there and whole.
std::optional<PngPicture> wholePng(const std::filesystem::path& file) {
  try {
    return readPng(file);
  } catch (const PngError&) {
    return std::nullopt;
  }
}

// The lines of a file written so far (a last line without its end is left
// for a later look).
std::vector<std::string> completeLines(const std::filesystem::path& file) {
  const std::string text = readFile(file);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The time ("t", in ms) of a trace line.
double traceTimeMs(const std::string& line) {
  constexpr std::string_view kTime = "{\"t\": ";
  return line.rfind(kTime, 0) == 0 ? std::strtod(line.c_str() + kTime.size(), nullptr) : -1.0;
}

bool hasOp(const std::string& traceLine, std::string_view op) {
  return traceLine.find("\"op\": \"" + std::string(op) + "\"") != std::string::npos;
}

// The index of the first trace line at or after `from` with this op.
std::optional<std::size_t> findOp(const std::vector<std::string>& trace, std::string_view op, std::size_t from = 0) {
  for (std::size_t i = from; i < trace.size(); ++i) {
    if (hasOp(trace[i], op)) return i;
  }
  return std::nullopt;
}

// DOS's screen as the PC shows it when the program starts: a run on the
// virtual host, looked at from inside the program.
VgaState dosScreenAtProgramStart() {
  DataFolder noFiles(std::filesystem::temp_directory_path());
  VirtualHost host(
      ReplayScript{}, noFiles, [](const std::string&, const VgaState&, std::uint64_t) {},
      VirtualHost::Settings{.untilUs = 1'000'000});
  Pc pc(host, PcConfig{});
  VgaState screen;
  pc.run([&screen](Pc& machine) { screen = machine.vga(); });
  return screen;
}

class QuillWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    files_ = std::filesystem::temp_directory_path() / ("quill-window-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::create_directories(files_);
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(commands());
    server_.emplace(kXvfbPath, kScreenWidth, kScreenHeight);
    x_.emplace(server_->display());
  }

  void TearDown() override {
    if (HasFailure()) {
      if (lastPicture_) saveLastPicture();
      std::cerr << "the run's present record and trace: " << files_ << "\n";
      std::cerr << "quill's standard error:\n" << readFile(errorFile());
    } else {
      std::error_code ignored;
      std::filesystem::remove_all(files_, ignored);
    }
  }

  // Starts the real quill on the test's display, with no sound unless the
  // environment given chooses an audio driver, and a home folder of the
  // test's own; it records its presents and its trace, its standard error
  // goes to errorFile().
  void startQuill(std::vector<std::string> audio = {"SDL_AUDIODRIVER=dummy"}, std::vector<std::string> arguments = {},
                  const std::string& executable = kQuillPath) {
    started_ = Clock::now();
    std::vector<std::string> environment{"DISPLAY=" + server_->display(), "SDL_VIDEODRIVER=x11",
                                         "QUILL_PRESENT_RECORD=" + presentRecordFile().string(),
                                         "QUILL_TRACE=" + traceFile().string(), "HOME=" + home().string()};
    environment.insert(environment.end(), audio.begin(), audio.end());
    std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$QUILL_ERRORS\"", executable};
    command.insert(command.end(), arguments.begin(), arguments.end());
    environment.push_back("QUILL_ERRORS=" + errorFile().string());
    quill_.emplace(command, environment);
  }

  std::filesystem::path presentRecordFile() const { return files_ / "presents.jsonl"; }
  std::filesystem::path traceFile() const { return files_ / "trace.jsonl"; }
  std::filesystem::path errorFile() const { return files_ / "stderr.txt"; }
  std::filesystem::path home() const { return files_ / "home"; }
  // A folder of commands for PATH, empty unless a test puts one there.
  std::filesystem::path commands() const { return files_ / "bin"; }

  std::vector<PresentEntry> presents() const {
    std::vector<PresentEntry> entries;
    for (const std::string& line : completeLines(presentRecordFile())) {
      if (const std::optional<PresentEntry> entry = parsePresentEntry(line)) entries.push_back(*entry);
    }
    return entries;
  }
  std::vector<std::string> trace() const { return completeLines(traceFile()); }
  bool traced(std::string_view op) const { return findOp(trace(), op).has_value(); }
  // Whether a call with these arguments is in the trace: op ["a", "b"].
  bool tracedWithin(milliseconds timeout, std::string_view op, std::string_view args) {
    return waitWhileRunning(timeout, [&] { return tracedCall(op, args); });
  }
  bool tracedCall(std::string_view op, std::string_view args) const {
    const std::string call = "\"op\": \"" + std::string(op) + "\", \"args\": " + std::string(args);
    for (const std::string& line : trace()) {
      if (line.find(call) != std::string::npos) return true;
    }
    return false;
  }

  milliseconds sinceStart() const { return std::chrono::duration_cast<milliseconds>(Clock::now() - started_); }

  // Looks every kPollInterval until `done` holds, while quill runs; false
  // when the timeout passes first or quill has ended.
  template <typename Condition>
  bool waitWhileRunning(milliseconds timeout, Condition done) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (done()) return true;
      if (Clock::now() >= deadline || !quill_->running()) return false;
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  // The window, once it has presented its first frame (from then on it is
  // the window the program draws in, mapped).
  std::optional<Window> waitForWindow() {
    std::optional<Window> window;
    waitWhileRunning(kWindowTimeout, [&] {
      if (presents().empty()) return false;
      window = x_->findShownWindow(kWindowTitle);
      return window.has_value();
    });
    return window;
  }

  // The window's pixels; a capture the server refuses is tried again until
  // kCaptureTimeout passes, the window goes or quill ends.
  std::optional<WindowPicture> capture(Window window) {
    const auto deadline = Clock::now() + kCaptureTimeout;
    for (;;) {
      if (std::optional<WindowPicture> picture = x_->tryCapture(window)) {
        lastPicture_ = picture;
        return picture;
      }
      if (Clock::now() >= deadline || !quill_->running() || !x_->isShown(window)) return std::nullopt;
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  // Waits until the window shows a text screen (the cells its stream
  // decodes to) in its full colours; returns that picture, or nullopt (with
  // the reason added as a failure) when it never does.
  std::optional<WindowPicture> waitForTextScreen(Window window, const std::vector<TextCell>& cells,
                                                 const std::string& what) {
    const std::vector<ColourSample> samples = colourSamples(cells);
    std::map<std::uint32_t, int> colours;
    for (const ColourSample& sample : samples) ++colours[sample.rgb];
    if (colours.size() < 2) {
      ADD_FAILURE() << what << " has too few full blocks and blanks to check its colours";
      return std::nullopt;
    }
    std::vector<std::string> mismatches{"no picture of the window"};
    std::optional<WindowPicture> shown;
    waitWhileRunning(kTitleTimeout, [&] {
      const std::optional<WindowPicture> picture = capture(window);
      if (!picture) return false;
      mismatches = mismatchedSamples(*picture, samples);
      if (mismatches.empty()) shown = picture;
      return shown.has_value();
    });
    if (shown) return shown;
    std::string reason =
        what + " never showed in its colours (" + std::to_string(samples.size()) + " cells checked); last look:";
    for (std::size_t i = 0; i < std::min<std::size_t>(5, mismatches.size()); ++i) reason += "\n  " + mismatches[i];
    ADD_FAILURE() << reason;
    return std::nullopt;
  }

  std::optional<WindowPicture> waitForTitle(Window window) { return waitForTextScreen(window, title_, "the title"); }

  void reachMenu(Window window);
  // Puts an xdg-user-dir into commands() that answers with this folder.
  void fakeXdgUserDir(const std::string& answer);
  // Waits until the window's title is this.
  bool waitForWindowName(Window window, const std::string& name);

  void xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{kXdotoolPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess tool(argv, {"DISPLAY=" + server_->display()});
    ASSERT_TRUE(tool.waitForEnd(kToolTimeout)) << "xdotool hangs";
    ASSERT_EQ(tool.exitStatus(), 0) << "xdotool failed";
  }

  void saveLastPicture() {
    RgbImage image;
    image.width = lastPicture_->width;
    image.height = lastPicture_->height;
    image.pixels = lastPicture_->pixels;
    const std::string name =
        std::string("quill-window-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
    writeRgbPng(name, image);
    std::cerr << "last picture of the window: " << name << "\n";
  }

  std::filesystem::path files_;
  // Destroyed in reverse: the program first, then the connection, then the server.
  std::optional<XvfbServer> server_;
  std::optional<XClient> x_;
  std::optional<ChildProcess> quill_;
  Clock::time_point started_;
  std::vector<TextCell> title_ = decodedScreen(content::titleScreen);
  std::optional<WindowPicture> lastPicture_;
};

TEST_F(QuillWindowTest, TheFirstFrameIsDosScreenAtFullBrightnessBeforeTheFadeBegins) {
  startQuill();
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  // The fade-out is over once a frame with a black text palette is presented.
  ASSERT_TRUE(waitWhileRunning(kTitleTimeout, [&] {
    const std::vector<PresentEntry> shown = presents();
    return std::any_of(shown.begin(), shown.end(), [](const PresentEntry& e) { return e.dacLevel == 0; });
  })) << "the fade-out never reached black in the window";

  const std::vector<PresentEntry> shown = presents();
  const VgaState dos = dosScreenAtProgramStart();
  const PresentEntry& first = shown.front();
  EXPECT_EQ(first.frame, 1u);
  EXPECT_EQ(first.mode, kModeText);
  EXPECT_EQ(first.dacLevel, dacLevel(dos)) << "the first frame's text palette is not at full brightness";
  EXPECT_EQ(first.screen, screenChecksum(dos)) << "the first frame is not DOS's screen";

  const std::vector<std::string> lines = trace();
  const std::optional<std::size_t> fade = findOp(lines, "fadePalette");
  ASSERT_TRUE(fade) << "no fade in the trace";
  const std::optional<std::size_t> firstStep = findOp(lines, "dacWrite", *fade);
  ASSERT_TRUE(firstStep) << "the fade wrote no step";
  // Both on the window's clock: the record in microseconds, the trace in ms.
  EXPECT_LT(static_cast<double>(first.timeUs) / 1000.0, traceTimeMs(lines[*firstStep]))
      << "the fade's first step was written before the first frame was presented";
  // Nothing of the program was traced before the first frame either.
  EXPECT_LT(static_cast<double>(first.timeUs) / 1000.0, traceTimeMs(lines.front()));
  // Up to the black one, the frames of the fade-out grow dimmer, never brighter.
  for (std::size_t i = 1; i < shown.size() && shown[i - 1].dacLevel > 0; ++i) {
    EXPECT_EQ(shown[i].mode, kModeText) << "frame " << shown[i].frame;
    EXPECT_LE(shown[i].dacLevel, shown[i - 1].dacLevel) << "frame " << shown[i].frame;
  }
}

TEST_F(QuillWindowTest, TitleFadesInWithItsColours) {
  startQuill();
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  const std::optional<WindowPicture> first = capture(*window);
  ASSERT_TRUE(first) << "cannot read the window's pixels";
  EXPECT_EQ(first->width, kDefaultWindowWidth);
  EXPECT_EQ(first->height, kDefaultWindowHeight);

  ASSERT_TRUE(waitForTitle(*window));
  // The fades wait in real time.
  EXPECT_GE(sinceStart(), kTitleFadesMs);
  EXPECT_TRUE(quill_->running());
}

TEST_F(QuillWindowTest, ClosingTheWindowHidesItAtOnceAndEndsTheProgramWithBreakStatus) {
  startQuill();
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_TRUE(waitForTitle(*window));

  x_->requestClose(*window);
  const auto closed = Clock::now();
  while (x_->isShown(*window) && Clock::now() - closed < kHideTimeout) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_FALSE(x_->isShown(*window)) << "the window still shows " << kHideTimeout.count() << " ms after the close";

  // The program notices the break at its next break test, after the title's pause.
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout)) << "quill did not end after its window was closed";
  EXPECT_FALSE(quill_->endedBySignal());
  EXPECT_EQ(quill_->exitStatus(), 255);
}

TEST_F(QuillWindowTest, CtrlBreakEndsTheProgramAndItsLastScreenStaysUntilAKey) {
  startQuill({"SDL_AUDIODRIVER=dummy", "PATH=" + commands().string()});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  const std::optional<WindowPicture> titlePicture = waitForTitle(*window);
  ASSERT_TRUE(titlePicture);

  const std::string windowId = std::to_string(*window);
  xdotool({"windowfocus", "--sync", windowId});
  xdotool({"key", "ctrl+Pause"});

  // The break is taken at the next break test, which writes ^C and ends the
  // program: the run's end in the trace, and a change to the title's picture.
  ASSERT_TRUE(waitWhileRunning(kEndTimeout, [&] { return traced("exit"); }))
      << "the program did not end after Ctrl+Break; quill "
      << (quill_->running() ? "still runs" : "went, status " + std::to_string(quill_->exitStatus().value_or(-1)));
  bool changed = false;
  waitWhileRunning(kEndTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    changed = picture && differOutsideBlinking(*titlePicture, *picture, title_);
    return changed;
  });
  ASSERT_TRUE(changed) << "the screen never changed after Ctrl+Break";

  // Ended, the program's last screen stays, as on DOS, until a key is
  // pressed: its cursor blinks on, so the window presents it again and again.
  const std::vector<std::string> lines = trace();
  const std::optional<std::size_t> end = findOp(lines, "endProgram");
  ASSERT_TRUE(end) << "no endProgram in the trace";
  const double stillShownMs = traceTimeMs(lines[*end]) + static_cast<double>(kLastScreenLook.count());
  EXPECT_TRUE(waitWhileRunning(kEndTimeout,
                               [&] {
                                 const std::vector<PresentEntry> shown = presents();
                                 return !shown.empty() &&
                                        static_cast<double>(shown.back().timeUs) / 1000.0 >= stillShownMs;
                               }))
      << "the last screen was not presented " << kLastScreenLook.count() << " ms after the end";
  EXPECT_TRUE(quill_->running()) << "quill went before a key was pressed";
  EXPECT_TRUE(x_->isShown(*window));
  const std::string endedTitle = kWindowTitle + std::string(" \u2014 ") + SdlHost::kEndedNotice;
  EXPECT_TRUE(waitWhileRunning(kEndTimeout, [&] { return x_->title(*window) == endedTitle; }))
      << "the title says " << x_->title(*window).value_or("nothing");

  // F12 is the window's, not a key that ends the last screen: it saves it
  // (without xdg-user-dir, into the data folder's quill/screenshots).
  xdotool({"key", "F12"});
  const std::filesystem::path shot = home() / ".local" / "share" / "quill" / "screenshots" / "quill-0001.png";
  EXPECT_TRUE(waitWhileRunning(kEndTimeout, [&] { return wholePng(shot).has_value(); }))
      << "F12 saved no screenshot of the last screen";
  // Its notice over, the title says again how the program ends.
  EXPECT_TRUE(waitWhileRunning(kEndTimeout, [&] { return x_->title(*window) == endedTitle; }))
      << "the title says " << x_->title(*window).value_or("nothing");
  EXPECT_TRUE(quill_->running()) << "F12 ended the last screen";

  xdotool({"key", "space"});
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout)) << "quill did not end at a key after its last screen";
  EXPECT_FALSE(quill_->endedBySignal());
  EXPECT_EQ(quill_->exitStatus(), 255);
}

// SIGTERM and SIGHUP (the terminal that started it closed) end the magazine as closing its
// window does: the program breaks, its trace ends with the exit record, no signal kills it.
TEST_F(QuillWindowTest, TerminationAndHangUpEndTheProgramWithBreakStatusAndAnExitRecord) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    std::filesystem::remove(traceFile());
    startQuill();
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
    ASSERT_TRUE(waitForTitle(*window));
    ASSERT_EQ(::kill(quill_->pid(), signal), 0);
    ASSERT_TRUE(quill_->waitForEnd(kEndTimeout)) << "quill did not end after the signal";
    EXPECT_FALSE(quill_->endedBySignal());
    EXPECT_EQ(quill_->exitStatus(), 255);
    EXPECT_TRUE(traced("exit")) << "the trace has no exit record";
  }
}

// The module that once crashed libxmp at its first render, dropped in as Music.mod beside a
// copy of the program: the music plays (silence: its sample is empty) past the menu, and Esc
// ends the magazine with status 0.
TEST_F(QuillWindowTest, TheModuleThatOnceCrashedThePlayerPlaysOnToTheFarewell) {
  const std::filesystem::path magazine = files_ / "magazine";
  std::filesystem::create_directories(magazine);
  const std::filesystem::path built = std::filesystem::path(kQuillPath).parent_path();
  std::filesystem::copy_file(kQuillPath, magazine / "quill");
  std::filesystem::copy_file(built / "QUILLDAT.DAT", magazine / "QUILLDAT.DAT");
  std::filesystem::copy_file(std::filesystem::path(QUILL_MODULE_FIXTURES) / "crash-2108.mod", magazine / "Music.mod");
  const std::filesystem::path audioFile = files_ / "audio.raw";
  startQuill({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audioFile.string()}, {}, (magazine / "quill").string());
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_NO_FATAL_FAILURE(reachMenu(*window));
  // The device has pulled the music for two seconds past the start of the volume ramp.
  ASSERT_TRUE(waitWhileRunning(kMusicTimeout, [&] {
    return static_cast<double>(readFile(audioFile).size()) / kAudioBytesPerSecond > kMusicAfterSeconds + 2.0;
  })) << "the sound device stopped pulling";
  EXPECT_TRUE(tracedCall("driverPlay", "[]"));
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitWhileRunning(kEndTimeout, [&] { return traced("exit"); })) << "the farewell did not end the program";
  xdotool({"key", "space"});
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_FALSE(quill_->endedBySignal());
  EXPECT_EQ(quill_->exitStatus(), 0);
  // (SDL's disk driver says on standard error that it writes a file; the magazine says nothing)
  EXPECT_EQ(readFile(errorFile()).find("quill:"), std::string::npos) << readFile(errorFile());
}

// Root mean square of 16-bit samples in raw interleaved stereo at 44100 Hz.
double rmsBetween(const std::string& raw, double fromSeconds, double toSeconds) {
  const auto first = static_cast<std::size_t>(fromSeconds * 44100) * 4;
  const auto last = std::min(raw.size(), static_cast<std::size_t>(toSeconds * 44100) * 4);
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t at = first; at + 1 < last; at += 2) {
    const auto sample =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[at]) | (static_cast<std::uint8_t>(raw[at + 1]) << 8));
    sum += static_cast<double>(sample) * sample;
    ++count;
  }
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

TEST_F(QuillWindowTest, TheMusicReachesTheSoundDeviceAfterTheDialogue) {
  // SDL's file-writing audio driver: what the device would have played.
  const std::filesystem::path audioFile = files_ / "audio.raw";
  startQuill({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audioFile.string()});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_TRUE(waitForTitle(*window));
  xdotool({"windowfocus", "--sync", std::to_string(*window)});
  // "No PC speaker": typed ahead, the keys wait in the keyboard buffer for the question.
  xdotool({"key", "n", "Return"});
  // The welcome takes some 6.1 s, the volume ramp about 1 s; then the music plays on.
  ASSERT_TRUE(waitWhileRunning(kMusicTimeout, [&] {
    const std::string raw = readFile(audioFile);
    const double seconds = static_cast<double>(raw.size()) / kAudioBytesPerSecond;
    return seconds > kMusicAfterSeconds && rmsBetween(raw, seconds - 2.0, seconds) > kMusicRms;
  })) << "the music never played";
  x_->requestClose(*window);
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_EQ(quill_->exitStatus(), 255);

  const std::string raw = readFile(audioFile);
  const double seconds = static_cast<double>(raw.size()) / kAudioBytesPerSecond;
  ASSERT_GT(seconds, kMusicAfterSeconds) << "the device played " << seconds << " s";
  EXPECT_EQ(rmsBetween(raw, 0.0, 4.0), 0.0) << "silent through the title";
}

// The window pixel at the centre of mode 13h pixel (gx, gy).
std::uint32_t graphicsPixelShown(const WindowPicture& window, int gx, int gy) {
  const PictureView view(window);
  const int wx = static_cast<int>(view.x + (gx + 0.5) * view.width / 320);
  const int wy = static_cast<int>(view.y + (gy + 0.5) * view.height / 200);
  return window.at(std::clamp(wx, 0, window.width - 1), std::clamp(wy, 0, window.height - 1));
}

std::uint32_t paletteRgb(int index) {
  const std::uint8_t* rgb = content::magazinePalette.data() + 3 * index;
  auto eight = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return eight(rgb[0]) << 16 | eight(rgb[1]) << 8 | eight(rgb[2]);
}

// Pixels of a picture inside areas of one colour (so scaling cannot blend
// them), in the given rows, outside the columns left out, spread over it.
template <typename LeftOut>
std::vector<std::pair<int, int>> samplePoints(const FullScreenImage& image, int fromRow, int toRow, LeftOut leftOut) {
  std::vector<std::pair<int, int>> all;
  for (int y = std::max(fromRow, 2); y <= std::min(toRow, 197); y += 3) {
    for (int x = 2; x < 318; x += 3) {
      if (leftOut(x)) continue;
      const std::uint8_t index = image.pixels[y * 320 + x];
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) uniform &= image.pixels[(y + dy) * 320 + x + dx] == index;
      }
      if (uniform) all.emplace_back(x, y);
    }
  }
  std::vector<std::pair<int, int>> points;
  const std::size_t step = std::max<std::size_t>(1, all.size() / 80);
  for (std::size_t i = 0; i < all.size(); i += step) points.push_back(all[i]);
  return points;
}

// The menu picture's points outside the arrow's lane.
std::vector<std::pair<int, int>> menuSamplePoints() {
  return samplePoints(content::menuPicture, 0, 199, [](int x) { return x >= 120 && x <= 175; });
}

// The article background's panel, outside the meters' columns.
std::vector<std::pair<int, int>> panelSamplePoints() {
  return samplePoints(content::articleBackground, 150, 199, [](int x) { return (x + 10) % 50 <= 20 && x < 215; });
}

bool showsPicture(const WindowPicture& window, const FullScreenImage& image,
                  const std::vector<std::pair<int, int>>& points) {
  for (const auto& [x, y] : points) {
    if (!closeColours(graphicsPixelShown(window, x, y), paletteRgb(image.pixels[y * 320 + x]))) return false;
  }
  return true;
}

bool showsMenuPicture(const WindowPicture& window, const std::vector<std::pair<int, int>>& points) {
  return showsPicture(window, content::menuPicture, points);
}

// How many pixels of the page area show one of the text's five reds.
int textPixelsShown(const WindowPicture& window) {
  int count = 0;
  for (int y = 10; y < 146; ++y) {
    for (int x = 1; x < 319; ++x) {
      const std::uint32_t shown = graphicsPixelShown(window, x, y);
      for (int colour = 35; colour <= 39; ++colour) {
        if (closeColours(shown, paletteRgb(colour))) {
          ++count;
          break;
        }
      }
    }
  }
  return count;
}

// The window's picture of the page area, to tell one page from another.
std::vector<std::uint32_t> pageArea(const WindowPicture& window) {
  std::vector<std::uint32_t> area;
  for (int y = 10; y < 146; ++y) {
    for (int x = 1; x < 319; ++x) area.push_back(graphicsPixelShown(window, x, y));
  }
  return area;
}

// Whether the arrow's middle grey shows in the lane beside button k (0..9).
bool arrowBeside(const WindowPicture& window, int button) {
  for (int y = 20 * button + 5; y < 20 * button + 14; ++y) {
    for (int x = 135; x < 170; ++x) {
      if (closeColours(graphicsPixelShown(window, x, y), paletteRgb(22))) return true;
    }
  }
  return false;
}

TEST_F(QuillWindowTest, TheMenuShowsItsPictureAndAnswersTheMouseAndTheKeys) {
  startQuill();
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_TRUE(waitForTitle(*window));
  const std::string windowId = std::to_string(*window);
  xdotool({"windowfocus", "--sync", windowId});
  xdotool({"key", "n", "Return"});

  const std::vector<std::pair<int, int>> points = menuSamplePoints();
  ASSERT_GT(points.size(), 40u);
  std::optional<WindowPicture> menu;
  waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    if (picture && showsMenuPicture(*picture, points)) menu = picture;
    return menu.has_value();
  });
  ASSERT_TRUE(menu) << "the menu picture never showed";
  EXPECT_TRUE(arrowBeside(*menu, 0));

  // A press on a button (the opinion column's) opens its article. The menu
  // reads the buttons as they are held, so the button stays down until the
  // section has opened, as a reader's finger does.
  const PictureView view(*menu);
  const int clickX = static_cast<int>(view.x + 250.5 * view.width / 320);
  const int clickY = static_cast<int>(view.y + 30.5 * view.height / 200);
  xdotool({"mousemove", "--window", windowId, std::to_string(clickX), std::to_string(clickY)});
  xdotool({"mousedown", "1"});
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] { return traced("openSection"); })) << "the press opened no section";
  xdotool({"mouseup", "1"});
  // The pointer, drawn over the picture, is taken to the arrow's lane, which the samples leave
  // out, so that it hides none of the menu's when the menu is back.
  xdotool({"mousemove", "--window", windowId, std::to_string(static_cast<int>(view.x + 150.5 * view.width / 320)),
           std::to_string(clickY)});

  // The first page in the reds of the font over the article background.
  const std::vector<std::pair<int, int>> panel = panelSamplePoints();
  ASSERT_GT(panel.size(), 20u);
  std::optional<WindowPicture> firstPage;
  waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    if (picture && showsPicture(*picture, content::articleBackground, panel) && textPixelsShown(*picture) > 200) {
      firstPage = picture;
    }
    return firstPage.has_value();
  });
  ASSERT_TRUE(firstPage) << "the opinion column's first page never showed";

  // Down turns to page 2: other text over the same panel.
  xdotool({"key", "Down"});
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] { return tracedCall("drawArticlePage", "[2, 2]"); }))
      << "Down turned no page";
  bool turned = false;
  waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    turned = picture && showsPicture(*picture, content::articleBackground, panel) && textPixelsShown(*picture) > 200 &&
             pageArea(*picture) != pageArea(*firstPage);
    return turned;
  });
  EXPECT_TRUE(turned) << "the window never showed page 2";

  // Esc: back to the menu, the arrow where it was; then Down moves it.
  xdotool({"key", "Escape"});
  const bool back = waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    return picture && showsMenuPicture(*picture, points);
  });
  ASSERT_TRUE(back) << "Esc did not bring the menu back";
  xdotool({"key", "Down"});
  bool moved = false;
  waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    moved = picture && arrowBeside(*picture, 1) && !arrowBeside(*picture, 0);
    return moved;
  });
  EXPECT_TRUE(moved) << "Down did not move the arrow to the second button";

  // Esc: the farewell, the music fading out, the end with status 0; its last
  // screen then stays until a key.
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitWhileRunning(kEndTimeout, [&] { return traced("exit"); })) << "the farewell did not end the program";
  ASSERT_TRUE(quill_->running()) << "quill went before a key was pressed";
  const std::optional<WindowPicture> farewell = capture(*window);
  ASSERT_TRUE(farewell) << "cannot read the window's pixels";
  EXPECT_FALSE(showsMenuPicture(*farewell, points)) << "the farewell's text screen replaced the menu";
  xdotool({"key", "space"});
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_EQ(quill_->exitStatus(), 0);
}

TEST_F(QuillWindowTest, AReviewScreenShowsInItsColoursAndAKeyTurnsIt) {
  startQuill();
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_TRUE(waitForTitle(*window));
  xdotool({"windowfocus", "--sync", std::to_string(*window)});
  xdotool({"key", "n", "Return"});
  const std::vector<std::pair<int, int>> points = menuSamplePoints();
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    return picture && showsMenuPicture(*picture, points);
  })) << "the menu picture never showed";

  // The seventh button: the review screens, in text mode.
  for (int down = 0; down < 6; ++down) xdotool({"key", "Down"});
  xdotool({"key", "Return"});
  ASSERT_TRUE(tracedWithin(kMenuTimeout, "uncrunchScreen", "[\"review1\"]")) << "the review screens never opened";
  ASSERT_TRUE(waitForTextScreen(*window, decodedScreen(content::reviewScreens[0]), "review screen 1"));
  xdotool({"key", "space"});
  ASSERT_TRUE(tracedWithin(kMenuTimeout, "uncrunchScreen", "[\"review2\"]")) << "a key did not turn the screen";
  ASSERT_TRUE(waitForTextScreen(*window, decodedScreen(content::reviewScreens[1]), "review screen 2"));

  x_->requestClose(*window);
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_EQ(quill_->exitStatus(), 255);
}

// The meter panel's rows in the window, to tell whether the meters move.
std::vector<std::uint32_t> meterArea(const WindowPicture& window) {
  std::vector<std::uint32_t> area;
  for (int y = 154; y < 200; ++y) {
    for (int x = 44; x < 207; ++x) area.push_back(graphicsPixelShown(window, x, y));
  }
  return area;
}

// The process's processor time so far (user and system), from /proc.
milliseconds processorTime(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // After the command's closing parenthesis: state, then fields 4.. ; utime and stime are 14 and 15.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stoll(field);
  }
  return milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

long long fileSize(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : static_cast<long long>(size);
}

// Past the title and the sound question (no PC speaker), to the menu.
void QuillWindowTest::reachMenu(Window window) {
  ASSERT_TRUE(waitForTitle(window));
  xdotool({"windowfocus", "--sync", std::to_string(window)});
  xdotool({"key", "n", "Return"});
  const std::vector<std::pair<int, int>> points = menuSamplePoints();
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(window);
    return picture && showsMenuPicture(*picture, points);
  })) << "the menu picture never showed";
}

TEST_F(QuillWindowTest, WithoutASoundDeviceTheMagazineRunsOnSilentWithItsMetersMoving) {
  startQuill({"SDL_AUDIODRIVER=no-such-driver"});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_NO_FATAL_FAILURE(reachMenu(*window));
  xdotool({"key", "Return"});
  ASSERT_TRUE(tracedWithin(kMenuTimeout, "drawArticlePage", "[1, 1]")) << "the editorial never opened";
  const std::vector<std::pair<int, int>> panel = panelSamplePoints();
  std::optional<WindowPicture> first;
  waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    if (picture && showsPicture(*picture, content::articleBackground, panel)) first = picture;
    return first.has_value();
  });
  ASSERT_TRUE(first) << "the article's panel never showed";
  const bool moved = waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    return picture && meterArea(*picture) != meterArea(*first);
  });
  EXPECT_TRUE(moved) << "the meters stood still without a sound device";
  x_->requestClose(*window);
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_EQ(quill_->exitStatus(), 255);
}

// Where there is no sound device at all (no sound server's socket, no ALSA
// playback device), the start says so in one line and nothing else: the sound
// libraries are not asked, so they print nothing of their own.
TEST_F(QuillWindowTest, WithNoSoundDeviceAtAllTheStartSaysOneLineOnly) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') GTEST_SKIP() << "this machine has a sound device, " << name;
  }
  const std::filesystem::path runtime = files_ / "runtime";
  std::filesystem::create_directories(runtime);
  startQuill({"SDL_AUDIODRIVER=", "PULSE_SERVER=", "XDG_RUNTIME_DIR=" + runtime.string()}, {"--sound", "card"});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_TRUE(tracedWithin(kMenuTimeout, "driverPlay", "[]")) << "the music never started";
  EXPECT_EQ(readFile(errorFile()), "quill: no sound device; playing silently\n");
  x_->requestClose(*window);
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
}

// A window manager iconifies a window by unmapping it; SDL reports it hidden.
// Without the trace, whose lines would cost more than the program's passes.
TEST_F(QuillWindowTest, AMinimisedWindowPresentsNothingWhileTheProgramAndTheMusicGoOnAtLittleCpu) {
  const std::filesystem::path audioFile = files_ / "audio.raw";
  startQuill({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audioFile.string(), "QUILL_TRACE="});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_NO_FATAL_FAILURE(reachMenu(*window));
  xdotool({"windowunmap", "--sync", std::to_string(*window)});
  // A frame under way as the window went may still land.
  const std::size_t presentsBefore = presents().size() + 1;
  const long long audioBefore = fileSize(audioFile);
  const milliseconds processorBefore = processorTime(quill_->pid());
  const auto wallBefore = Clock::now();
  // Some 10 s of the music played on.
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] {
    return fileSize(audioFile) - audioBefore >= static_cast<long long>(10 * kAudioBytesPerSecond);
  })) << "the music stopped while the window was minimised";
  const milliseconds processor = processorTime(quill_->pid()) - processorBefore;
  const auto wall = std::chrono::duration_cast<milliseconds>(Clock::now() - wallBefore);
  EXPECT_LE(presents().size(), presentsBefore) << "frames were presented into the minimised window";
  // About 1 % of a core goes to the music's thread and the program's passes,
  // a little more with SDL's file-writing audio driver; drawing frames into a
  // hidden window took twice that. The bound: 2 %, and one tick of the
  // system's processor clock.
  const milliseconds tick(1000 / ::sysconf(_SC_CLK_TCK));
  EXPECT_LE(processor.count() * 50, wall.count() + 50 * tick.count())
      << processor.count() << " ms of processor time in " << wall.count() << " ms: over 2 % of a core";
  // Restored, the program's waits present again.
  xdotool({"windowmap", "--sync", std::to_string(*window)});
  const std::size_t presentsHidden = presents().size();
  EXPECT_TRUE(waitWhileRunning(kMenuTimeout, [&] { return presents().size() > presentsHidden; }))
      << "the restored window presented nothing";
  x_->requestClose(*window);
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_EQ(quill_->exitStatus(), 255);
}

// --- The screenshot key ---

constexpr const char* kNoticeSeparator = " \u2014 ";
// How many of the server's repeats of a held F12 to wait for.
constexpr int kRepeatsHeld = 5;

// The names of the screenshots in a folder, sorted.
std::vector<std::string> screenshotsIn(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto entry = std::filesystem::directory_iterator(folder, error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.starts_with("quill-") && name.ends_with(".png")) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The results of the program's key reads in the trace, from line `from` on.
std::vector<std::string> keyReadsFrom(const std::vector<std::string>& lines, std::size_t from) {
  constexpr std::string_view kResult = "\"result\": ";
  std::vector<std::string> results;
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (!hasOp(lines[i], "readKeyCode") && !hasOp(lines[i], "getKeyChar") && !hasOp(lines[i], "readChar")) continue;
    const std::size_t at = lines[i].find(kResult);
    results.push_back(at == std::string::npos
                          ? lines[i]
                          : lines[i].substr(at + kResult.size(), lines[i].rfind('}') - at - kResult.size()));
  }
  return results;
}

// The sound question, as the PC shows it in either blink phase: a run on the
// virtual host, the screen taken while the question waits for its answer.
std::array<RgbImage, 2> speakerQuestionScreens() {
  DataFolder files(std::filesystem::path(kQuillPath).parent_path());
  VgaState screen;
  VirtualHost host(
      parseReplayScript("20000 snap question\n"), files,
      [&screen](const std::string&, const VgaState& shown, std::uint64_t) { screen = shown; },
      VirtualHost::Settings{.untilUs = 20'500'000});
  MusicDriver driver;
  Pc pc(host, PcConfig{});
  pc.setFarCallTarget(&driver);
  try {
    pc.run(runMagazine);
  } catch (const HostStop&) {
  }
  std::array<RgbImage, 2> pictures;
  renderScreen(screen, BlinkPhase{true, true}, /*withPointer=*/false, pictures[0]);
  renderScreen(screen, BlinkPhase{false, false}, /*withPointer=*/false, pictures[1]);
  return pictures;
}

void QuillWindowTest::fakeXdgUserDir(const std::string& answer) {
  const std::filesystem::path command = commands() / "xdg-user-dir";
  std::ofstream(command) << "#!/bin/sh\necho '" << answer << "'\n";
  std::filesystem::permissions(command, std::filesystem::perms::owner_all);
}

bool QuillWindowTest::waitForWindowName(Window window, const std::string& name) {
  return waitWhileRunning(kMenuTimeout, [&] { return x_->title(window) == name; });
}

TEST_F(QuillWindowTest, F12SavesTheMenuAsVideoMemoryHoldsItOncePerPressAndTheProgramReadsNoKey) {
  const std::filesystem::path pictures = home() / "Bilder";
  std::filesystem::create_directories(pictures);
  fakeXdgUserDir(pictures.string());
  startQuill({"SDL_AUDIODRIVER=dummy", "PATH=" + commands().string() + ":/usr/bin:/bin"});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_NO_FATAL_FAILURE(reachMenu(*window));
  const std::string windowId = std::to_string(*window);

  // The pointer, away from the arrow's lane, shows in the window; it is the
  // driver's, drawn over the picture, never in video memory.
  const int pointerX = 40;
  const int pointerY = 60;
  const std::optional<WindowPicture> menu = capture(*window);
  ASSERT_TRUE(menu);
  const PictureView view(*menu);
  xdotool({"mousemove", "--window", windowId,
           std::to_string(static_cast<int>(view.x + (pointerX + 0.5) * view.width / 320)),
           std::to_string(static_cast<int>(view.y + (pointerY + 0.5) * view.height / 200))});
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    if (!picture) return false;
    for (int y = pointerY; y < pointerY + 10; ++y) {
      for (int x = pointerX; x < pointerX + 6; ++x) {
        const std::uint32_t drawn = paletteRgb(content::menuPicture.pixels[y * 320 + x]);
        if (!closeColours(graphicsPixelShown(*picture, x, y), drawn)) return true;
      }
    }
    return false;
  })) << "the pointer never showed in the window";

  const std::size_t traceMark = trace().size();
  const auto pressed = Clock::now();
  xdotool({"key", "F12"});
  // Into QUILL in the pictures folder, made for the first shot.
  const std::filesystem::path first = pictures / "QUILL" / "quill-0001.png";
  EXPECT_TRUE(waitForWindowName(*window, kWindowTitle + std::string(kNoticeSeparator) + "saved " + first.string()))
      << "the title never said where the screenshot went; it says " << x_->title(*window).value_or("nothing");
  ASSERT_TRUE(waitForWindowName(*window, kWindowTitle)) << "the title never came back";
  EXPECT_GE(Clock::now() - pressed, milliseconds(2000)) << "the notice went before its two seconds";

  std::optional<PngPicture> shot;
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] { return (shot = wholePng(first)).has_value(); }))
      << "no screenshot " << first;
  ASSERT_TRUE(shot->indexed);
  const IndexedImage& image = shot->indexedImage;
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  // The palette: the DAC as the menu set it, every register.
  ASSERT_EQ(image.palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint32_t rgb = std::uint32_t{image.palette[i][0]} << 16 | image.palette[i][1] << 8 | image.palette[i][2];
    ASSERT_EQ(rgb, paletteRgb(static_cast<int>(i))) << "palette entry " << i << " is " << hexColour(rgb);
  }
  // The pixels: the menu picture, the pointer nowhere, outside the lane where the arrow moves.
  int differing = 0;
  std::pair<int, int> firstDifference;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if ((x < 120 || x > 175) && image.indices[y * 320 + x] != content::menuPicture.pixels[y * 320 + x]) {
        if (differing++ == 0) firstDifference = {x, y};
      }
    }
  }
  EXPECT_EQ(differing, 0) << "pixels differ from the menu picture, the first at (" << firstDifference.first << ", "
                          << firstDifference.second << ")";

  // F12 held until the server has repeated it a few times: one more
  // screenshot. Then Down, the program's first key read since F12 was pressed.
  x_->watchKeyPresses(*window);
  xdotool({"keydown", "F12"});
  const bool repeated = waitWhileRunning(kMenuTimeout, [&] { return x_->keyPressesSeen(XK_F12) > kRepeatsHeld; });
  xdotool({"keyup", "F12"});
  ASSERT_TRUE(repeated) << "the server never repeated the held F12";
  xdotool({"key", "Down"});
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] { return !keyReadsFrom(trace(), traceMark).empty(); }))
      << "Down was never read";
  EXPECT_EQ(keyReadsFrom(trace(), traceMark), std::vector<std::string>{"336"}) << "keys read after F12";
  EXPECT_EQ(screenshotsIn(pictures / "QUILL"), (std::vector<std::string>{"quill-0001.png", "quill-0002.png"}));

  x_->requestClose(*window);
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_EQ(quill_->exitStatus(), 255);
}

TEST_F(QuillWindowTest, F12InTheSoundQuestionSavesTheTextScreenAndAFailureLeavesTheMagazineGoingOn) {
  // No xdg-user-dir: the data folder's quill/screenshots, which cannot be
  // made at first: the home folder is a file.
  std::filesystem::remove_all(home());
  std::ofstream(home()) << "not a folder";
  startQuill({"SDL_AUDIODRIVER=dummy", "PATH=" + commands().string()});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  ASSERT_TRUE(tracedWithin(kTitleTimeout, "writeLine", "[\"Are you using a PC Speaker? Y/N?\"]"))
      << "the sound question never came";
  xdotool({"windowfocus", "--sync", std::to_string(*window)});

  xdotool({"key", "F12"});
  const std::filesystem::path shots = home() / ".local" / "share" / "quill" / "screenshots";
  const std::string failure = "screenshot not saved: cannot make the folder " + shots.string();
  EXPECT_TRUE(waitForWindowName(*window, kWindowTitle + std::string(kNoticeSeparator) + failure))
      << "the title never said the screenshot failed; it says " << x_->title(*window).value_or("nothing");
  EXPECT_TRUE(waitWhileRunning(
      kMenuTimeout, [&] { return readFile(errorFile()).find("quill: " + failure + "\n") != std::string::npos; }))
      << "standard error never said the screenshot failed: " << readFile(errorFile());

  std::filesystem::remove(home());
  std::filesystem::create_directories(home());
  xdotool({"key", "F12"});
  const std::filesystem::path file = shots / "quill-0001.png";
  EXPECT_TRUE(waitForWindowName(*window, kWindowTitle + std::string(kNoticeSeparator) + "saved " + file.string()));
  std::optional<PngPicture> shot;
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] { return (shot = wholePng(file)).has_value(); }))
      << "no screenshot " << file;
  EXPECT_FALSE(shot->indexed);
  ASSERT_EQ(shot->rgb.width, kTextWidth);
  ASSERT_EQ(shot->rgb.height, kTextHeight);
  const std::array<RgbImage, 2> expected = speakerQuestionScreens();
  EXPECT_TRUE(shot->rgb.pixels == expected[0].pixels || shot->rgb.pixels == expected[1].pixels)
      << "the screenshot is not the sound question as the PC shows it";

  // The magazine went on: the answer still takes it to the menu.
  xdotool({"key", "n", "Return"});
  const std::vector<std::pair<int, int>> points = menuSamplePoints();
  EXPECT_TRUE(waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    return picture && showsMenuPicture(*picture, points);
  })) << "the menu never showed after the answer";
  x_->requestClose(*window);
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_EQ(quill_->exitStatus(), 255);
}

// In full screen, where there is no title, the host draws its notices over
// the picture it sends to the window: F12's for two seconds, and at the end
// that a key or closing the window ends the program. The VGA's memory never
// holds them: the screenshot taken under the notice is the menu picture.
TEST_F(QuillWindowTest, InFullScreenTheHostsNoticesAreDrawnOverThePictureNeverIntoTheVga) {
  const std::filesystem::path pictures = home() / "Pictures";
  std::filesystem::create_directories(pictures);
  fakeXdgUserDir(pictures.string());
  startQuill({"SDL_AUDIODRIVER=dummy", "PATH=" + commands().string()}, {"--fullscreen", "--sound", "card"});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  const std::vector<std::pair<int, int>> points = menuSamplePoints();
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    return picture && picture->width == kScreenWidth && showsMenuPicture(*picture, points);
  })) << "the menu never showed in full screen";
  auto noticesShown = [&] {
    std::vector<std::string> notices;
    for (const PresentEntry& entry : presents()) {
      if (notices.empty() ? !entry.notice.empty() : entry.notice != notices.back()) notices.push_back(entry.notice);
    }
    return notices;
  };
  EXPECT_TRUE(noticesShown().empty()) << noticesShown().front();

  xdotool({"windowfocus", "--sync", std::to_string(*window)});
  xdotool({"key", "F12"});
  const std::filesystem::path file = pictures / "QUILL" / "quill-0001.png";
  const std::string saved = "saved " + file.string();
  ASSERT_TRUE(waitWhileRunning(kMenuTimeout, [&] { return noticesShown().size() >= 2; }))
      << "the notice was never drawn, or never taken away";
  EXPECT_EQ(noticesShown(), (std::vector<std::string>{saved, ""}));
  const auto shownFor = [&] {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    for (const PresentEntry& entry : presents()) {
      if (entry.notice == saved && from == 0) from = entry.timeUs;
      if (from != 0 && entry.notice.empty() && to == 0) to = entry.timeUs;
    }
    return to - from;
  }();
  EXPECT_GE(shownFor, 1'900'000u) << "shown for two seconds";
  EXPECT_LT(shownFor, 3'000'000u) << "shown for two seconds";
  std::optional<PngPicture> shot = wholePng(file);
  ASSERT_TRUE(shot && shot->indexed) << "no screenshot " << file;
  int differing = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 120; ++x)
      differing += shot->indexedImage.indices[y * 320 + x] != content::menuPicture.pixels[y * 320 + x];
  }
  EXPECT_EQ(differing, 0) << "the corner under the notice is not the menu picture in the VGA's memory";

  // The end: the farewell, then the notice that stays until a key.
  xdotool({"key", "Escape"});
  ASSERT_TRUE(waitWhileRunning(kEndTimeout, [&] { return traced("exit"); })) << "the farewell did not end the program";
  const std::string ended = SdlHost::kEndedNotice;
  EXPECT_TRUE(waitWhileRunning(kMenuTimeout, [&] { return noticesShown().back() == ended; }))
      << "the end was never said over the picture";
  EXPECT_TRUE(waitForWindowName(*window, kWindowTitle + std::string(kNoticeSeparator) + ended))
      << "the title says " << x_->title(*window).value_or("nothing");
  xdotool({"key", "space"});
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
  EXPECT_EQ(quill_->exitStatus(), 0);
}

// A tap: xdotool's click sends the press and the release together, so both
// reach the program between two of the menu's looks at the mouse. The next
// look still sees the press, and the section opens.
TEST_F(QuillWindowTest, AQuickClickInTheMenuOpensTheSection) {
  startQuill({"SDL_AUDIODRIVER=dummy"}, {"--sound", "card"});
  const std::optional<Window> window = waitForWindow();
  ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
  const std::vector<std::pair<int, int>> points = menuSamplePoints();
  std::optional<WindowPicture> menu;
  waitWhileRunning(kMenuTimeout, [&] {
    const std::optional<WindowPicture> picture = capture(*window);
    if (picture && showsMenuPicture(*picture, points)) menu = picture;
    return menu.has_value();
  });
  ASSERT_TRUE(menu) << "the menu picture never showed";
  const PictureView view(*menu);
  const std::string windowId = std::to_string(*window);
  xdotool({"mousemove", "--window", windowId, std::to_string(static_cast<int>(view.x + 250.5 * view.width / 320)),
           std::to_string(static_cast<int>(view.y + 30.5 * view.height / 200))});
  xdotool({"click", "1"});
  EXPECT_TRUE(tracedWithin(kMenuTimeout, "openSection", "[2]")) << "the click opened no section";
  x_->requestClose(*window);
  ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
}

// The window's options: its size, full screen, and the answers typed for the
// reader (the menu comes up with no key pressed, the trace reading the keys a
// reader would type).
TEST_F(QuillWindowTest, TheOptionsSizeTheWindowAndAnswerTheSoundQuestions) {
  struct Case {
    std::vector<std::string> arguments;
    int width;
    int height;
    std::vector<int> charsRead;  // the answers' first characters, as the line input read them
  };
  const std::vector<Case> cases = {
      {{"--window", "640x480", "--sound", "card"}, 640, 480, {'N'}},
      {{"--scale", "1", "--sound", "speaker-fast"}, 320, 240, {'Y', 'B'}},
      {{"--fullscreen", "--sound", "speaker-slow", "--mute"}, kScreenWidth, kScreenHeight, {'Y', 'A'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    startQuill({"SDL_AUDIODRIVER=dummy"}, c.arguments);
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << "no window titled " << kWindowTitle << " presented a frame";
    const bool sized = waitWhileRunning(kMenuTimeout, [&] {
      const std::optional<WindowPicture> picture = capture(*window);
      return picture && picture->width == c.width && picture->height == c.height;
    });
    EXPECT_TRUE(sized) << "the window never was " << c.width << "x" << c.height << "; last "
                       << (lastPicture_
                               ? std::to_string(lastPicture_->width) + "x" + std::to_string(lastPicture_->height)
                               : std::string("none"));
    ASSERT_TRUE(tracedWithin(kMenuTimeout, "driverPlay", "[]")) << "the music never started";
    std::vector<int> read;
    for (const std::string& line : trace()) {
      if (!hasOp(line, "readChar")) continue;
      const std::size_t at = line.find("\"result\": ");
      if (at != std::string::npos) read.push_back(std::stoi(line.substr(at + 10)));
    }
    EXPECT_EQ(read, c.charsRead);
    if (c.width == kScreenWidth) {
      // Without a window manager too, Alt+Enter brings back the whole window at its size.
      xdotool({"windowfocus", "--sync", std::to_string(*window)});
      xdotool({"key", "alt+Return"});
      const bool back = waitWhileRunning(kMenuTimeout, [&] {
        const std::optional<WindowPicture> picture = capture(*window);
        return picture && picture->width == 960 && picture->height == 720;
      });
      EXPECT_TRUE(back) << "Alt+Enter did not bring the 960x720 window back";
    }
    x_->requestClose(*window);
    ASSERT_TRUE(quill_->waitForEnd(kEndTimeout));
    EXPECT_EQ(quill_->exitStatus(), 255);
    quill_.reset();
    std::filesystem::remove(traceFile());
    std::filesystem::remove(presentRecordFile());
  }
}

// No display to open a window on: a message and status 1, not a crash.
TEST(QuillWithoutADisplay, SaysSoOnStandardErrorAndEndsWithStatusOne) {
  const std::filesystem::path errors =
      std::filesystem::temp_directory_path() / ("quill-no-display-" + std::to_string(::getpid()) + ".txt");
  const std::vector<std::vector<std::string>> cases = {
      {"DISPLAY=", "WAYLAND_DISPLAY="},
      {"DISPLAY=:64999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"},
  };
  for (const std::vector<std::string>& environment : cases) {
    const std::string shown = environment[0] + (environment.size() > 2 ? " " + environment[2] : "");
    ChildProcess quill({"/bin/sh", "-c", std::string("exec \"") + kQuillPath + "\" 2>\"" + errors.string() + "\""},
                       environment);
    ASSERT_TRUE(quill.waitForEnd(kEndTimeout)) << shown << ": quill did not end";
    EXPECT_FALSE(quill.endedBySignal()) << shown;
    EXPECT_EQ(quill.exitStatus(), 1) << shown;
    EXPECT_NE(readFile(errors).find("quill: no display to open the window on"), std::string::npos)
        << shown << ": " << readFile(errors);
  }
  std::filesystem::remove(errors);
}

}  // namespace
}  // namespace quill::test
