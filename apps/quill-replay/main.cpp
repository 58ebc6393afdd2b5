// quill-replay: the magazine on the virtual host, driven by a script.
//
//   quill-replay SCRIPT --out DIR [--data DIR] [--wav FILE] [--until MS]
//                [--no-mouse] [--no-trace]
//
// Writes the script's snaps and DIR/trace.jsonl, and with --wav the audio the
// run played. Exits with the program's exit status; 124 when the time limit
// (by default a minute after the script's last line) passes first; 64 for a
// bad script or bad options; 74 when an output file cannot be written.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/MusicDriver.h"
#include "host/DataFolder.h"
#include "host/ReplayScript.h"
#include "host/Snapshot.h"
#include "host/VirtualHost.h"
#include "host/Wav.h"
#include "platform/Pc.h"
#include "shell/Magazine.h"
#include "TraceFile.h"

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitOutputFailed = 74;
constexpr std::uint64_t kDefaultMarginUs = 60'000'000;

namespace fs = std::filesystem;

struct Options {
  fs::path script;
  fs::path outDir;
  std::optional<fs::path> dataDir;
  std::optional<fs::path> wavFile;
  std::optional<std::uint64_t> untilUs;
  bool mouseInstalled = true;
  bool trace = true;
};

struct UsageError {
  std::string message;
};

constexpr const char* kUsage =
    "usage: quill-replay SCRIPT --out DIR [--data DIR] [--wav FILE] [--until MS]"
    " [--no-mouse] [--no-trace]";

Options parseOptions(int argc, char** argv) {
  Options options;
  bool haveScript = false;
  bool haveOut = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError{std::string(arg) + " needs a value"};
      return argv[++i];
    };
    if (arg == "--out") {
      options.outDir = value();
      haveOut = true;
    } else if (arg == "--data") {
      options.dataDir = value();
    } else if (arg == "--wav") {
      options.wavFile = value();
    } else if (arg == "--until") {
      const std::string text = value();
      options.untilUs = quill::parseMillisecondsAsUs(text);
      if (!options.untilUs) throw UsageError{"bad --until \"" + text + "\" (milliseconds)"};
    } else if (arg == "--no-mouse") {
      options.mouseInstalled = false;
    } else if (arg == "--no-trace") {
      options.trace = false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option " + std::string(arg)};
    } else if (haveScript) {
      throw UsageError{"more than one script: " + std::string(arg)};
    } else {
      options.script = std::string(arg);
      haveScript = true;
    }
  }
  if (!haveScript) throw UsageError{"no script given"};
  if (!haveOut) throw UsageError{"no --out folder given"};
  return options;
}

// The build's own drive: the folder the build puts the data files in, else
// the folder of this executable.
fs::path defaultDataDir() {
#ifdef QUILL_DEFAULT_DATA_DIR
  const fs::path built = QUILL_DEFAULT_DATA_DIR;
  std::error_code missing;
  if (!built.empty() && fs::is_directory(built, missing)) return built;
#endif
  std::error_code unknown;
  const fs::path executable = fs::read_symlink("/proc/self/exe", unknown);
  return unknown ? fs::current_path() : executable.parent_path();
}

std::optional<std::string> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int usageFailure(const std::string& message) {
  std::cerr << "quill-replay: " << message << "\n" << kUsage << "\n";
  return kExitUsage;
}

// The script, or nullopt after saying on stderr what is wrong with it.
std::optional<quill::ReplayScript> loadScript(const fs::path& file) {
  const std::optional<std::string> text = readFile(file);
  if (!text) {
    usageFailure("cannot read script " + file.string());
    return std::nullopt;
  }
  try {
    return quill::parseReplayScript(*text);
  } catch (const quill::ScriptError& error) {
    std::cerr << file.string() << ":" << error.lineNumber << ": " << error.what() << "\n";
    return std::nullopt;
  }
}

// Runs the magazine to its end or to the time limit; the exit status.
int runToEnd(quill::VirtualHost& host, const Options& options, quill::TraceSink* trace) {
  quill::PcConfig config;
  config.mouseInstalled = options.mouseInstalled;
  config.trace = trace;
  quill::MusicDriver musicDriver;  // the code behind the driver image's entries
  quill::Pc pc(host, config);  // outlives the run: the last screen stays for the snaps
  pc.setFarCallTarget(&musicDriver);
  int status = 0;
  try {
    status = pc.run(quill::runMagazine);
  } catch (const quill::HostStop& stop) {
    status = stop.status;
  }
  host.programEnded(status);
  return status;
}

void reportSnapsPastTimeLimit(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::cerr << "quill-replay: snaps past the time limit, not written:";
  for (const std::string& name : names) std::cerr << ' ' << name;
  std::cerr << "\n";
}

int replay(const Options& options) {
  std::optional<quill::ReplayScript> script = loadScript(options.script);
  if (!script) return kExitUsage;
  const fs::path dataDir = options.dataDir.value_or(defaultDataDir());
  std::error_code error;
  if (!fs::is_directory(dataDir, error)) return usageFailure("no data folder " + dataDir.string());
  fs::create_directories(options.outDir, error);
  if (!fs::is_directory(options.outDir, error)) {
    return usageFailure("cannot make the output folder " + options.outDir.string());
  }
  std::optional<quill::TraceFile> trace;
  if (options.trace) {
    trace.emplace(options.outDir / "trace.jsonl");
    if (!trace->good()) return usageFailure("cannot write " + (options.outDir / "trace.jsonl").string());
  }

  // A file that cannot be written does not stop the run; it is reported at the end.
  std::string outputFailure;
  auto takeSnap = [&](const std::string& name, const quill::VgaState& screen, std::uint64_t timeUs) {
    try {
      quill::writeSnapshot(options.outDir, name, screen, timeUs);
    } catch (const std::exception& failure) {
      if (outputFailure.empty()) outputFailure = failure.what();
    }
  };
  quill::VirtualHost::Settings settings;
  settings.untilUs = options.untilUs.value_or(script->lastTimeUs() + kDefaultMarginUs);
  settings.recordAudio = options.wavFile.has_value();
  quill::DataFolder data(dataDir);
  quill::VirtualHost host(std::move(*script), data, takeSnap, settings);

  const int status = runToEnd(host, options, trace ? &*trace : nullptr);
  reportSnapsPastTimeLimit(host.snapsPastTimeLimit());

  if (trace && !trace->close() && outputFailure.empty()) outputFailure = "cannot write the trace";
  if (options.wavFile) {
    try {
      quill::writeWavFile(*options.wavFile, host.recordedAudio(), quill::kAudioRateHz);
    } catch (const std::exception& failure) {
      if (outputFailure.empty()) outputFailure = failure.what();
    }
  }
  if (!outputFailure.empty()) {
    std::cerr << "quill-replay: " << outputFailure << "\n";
    return kExitOutputFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parseOptions(argc, argv);
  } catch (const UsageError& error) {
    return usageFailure(error.message);
  }
  return replay(options);
}
