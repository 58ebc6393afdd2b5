// quill: the magazine in a window, with the PC it was written for emulated
// underneath. The options (quill --help) are the host's: the window, the
// output level, the answers to the sound questions, the drive. The drive is
// --data's folder, else the folder that holds the executable (where the
// build puts QUILLDAT.DAT and Music.mod), or ../share/quill from it once
// installed.
//
// For tests and bug reports, QUILL_TRACE=FILE writes the run's trace to FILE
// as it goes (as quill-replay's trace.jsonl, timed by the window's clock), and
// QUILL_PRESENT_RECORD=FILE the frames the window presented.
#include <SDL_main.h>  // on Windows, SDL's WinMain calls this main

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "MagazineFolder.h"
#include "TraceFile.h"
#include "driver/MusicDriver.h"
#include "host/cli/CommandLine.h"
#include "host/cli/UserMessage.h"
#include "host/sdl/SdlHost.h"
#include "platform/Pc.h"
#include "shell/Magazine.h"

namespace {

constexpr const char* kTraceVariable = "QUILL_TRACE";

std::optional<quill::TraceFile> traceFromEnvironment() {
  const char* path = std::getenv(kTraceVariable);
  if (!path || !*path) return std::nullopt;
  std::optional<quill::TraceFile> trace(std::in_place, path);
  if (!trace->good()) {
    quill::tellUser(std::string("quill: cannot write the trace ") + path);
    return std::nullopt;
  }
  return trace;
}

quill::SdlHostOptions hostOptions(const quill::QuillOptions& options) {
  quill::SdlHostOptions host;
  host.windowWidth = options.window.width;
  host.windowHeight = options.window.height;
  host.fullScreen = options.fullScreen;
  host.volumePercent = options.volumePercent;
  host.soundAnswer = options.sound;
  return host;
}

}  // namespace

int main(int argc, char** argv) try {
  const auto parsed = quill::parseQuillOptions(quill::argumentsOf(argc, argv));
  if (const auto* exit = std::get_if<quill::Exit>(&parsed)) return quill::reportExit(*exit);
  const quill::QuillOptions& options = std::get<quill::QuillOptions>(parsed);
  std::optional<quill::TraceFile> trace = traceFromEnvironment();
  const std::filesystem::path dataFolder =
      options.dataFolder.value_or(quill::installedDataFolder(quill::executableFolder(argv[0])));
  quill::SdlHost host(dataFolder, hostOptions(options));
  quill::MusicDriver musicDriver;  // the code behind the driver image's entries
  quill::PcConfig config;
  config.trace = trace ? &*trace : nullptr;
  quill::Pc pc(host, config);
  pc.setFarCallTarget(&musicDriver);
  // The magazine starts once DOS's screen is in view, so that the reader sees
  // all of its fade-out.
  const int status = pc.run([&host](quill::Pc& machine) {
    host.showStartScreen();
    quill::runMagazine(machine);
  });
  host.programEnded(status);
  return status;
} catch (const std::exception& error) {
  quill::tellUser(std::string("quill: ") + error.what());
  return 1;
}
