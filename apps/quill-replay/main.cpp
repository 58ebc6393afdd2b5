// quill-replay: the magazine on the virtual host, driven by a script.
//
//   quill-replay SCRIPT --out DIR [--data DIR] [--wav FILE] [--until MS]
//                [--sound ANSWER] [--no-mouse] [--no-trace]   (--help: all)
//
// Writes the script's snaps and DIR/trace.jsonl, and with --wav the audio the
// run played (as it plays, up to the WAV format's 4 GiB). Exits with the
// program's exit status; 124 when the time limit (by default a minute after
// the script's last line) passes first; 64 for a bad script or bad options
// (a script over 16 MiB, or with a time past 24 hours without an --until that
// long, included); 74 when an output file cannot be written.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "MagazineFolder.h"
#include "TraceFile.h"
#include "driver/MusicDriver.h"
#include "host/cli/CommandLine.h"
#include "host/present/DataFolder.h"
#include "host/snapshot/Snapshot.h"
#include "host/virtual/ReplayScript.h"
#include "host/virtual/VirtualHost.h"
#include "host/virtual/Wav.h"
#include "platform/Pc.h"
#include "shell/Magazine.h"

namespace {

using quill::kExitUsage;
constexpr int kExitOutputFailed = 74;
constexpr int kExitInternalError = 70;  // EX_SOFTWARE
constexpr std::uint64_t kDefaultMarginUs = 60'000'000;
constexpr std::size_t kMaxScriptBytes = 16u << 20;
// A script time past a day needs an --until that long, so a typo cannot start a run of years.
constexpr std::uint64_t kLongestUnaskedRunUs = 86'400'000'000;

namespace fs = std::filesystem;

struct Options {
  fs::path script;
  fs::path outDir;
  std::optional<fs::path> dataDir;
  std::optional<fs::path> wavFile;
  std::optional<std::uint64_t> untilUs;
  bool mouseInstalled = true;
  bool trace = true;
  std::optional<quill::SoundAnswer> sound;
};

struct UsageError {
  std::string message;
};

const quill::ProgramSpec& replayProgram() {
  static const quill::ProgramSpec spec{
      "quill-replay",
      "SCRIPT",
      "Plays the magazine on a virtual clock, driven by SCRIPT; writes its snaps and trace.jsonl.",
      {{"out", "DIR", "the folder for the snaps and trace.jsonl (needed)"},
       {"data", "DIR", "the folder holding QUILLDAT.DAT and Music.mod"},
       {"wav", "FILE", "also write the sound the run played, as a WAV file"},
       {"until", "MS", "stop after this many milliseconds (default: a minute after the script's last line)"},
       {"sound", "card|speaker-slow|speaker-fast", "answer the two sound questions, as quill does"},
       {"no-mouse", "", "run without a mouse driver"},
       {"no-trace", "", "write no trace.jsonl"},
       {"help", "", "show this help and exit"},
       {"version", "", "show the version and exit"}},
      1,
      1};
  return spec;
}

// The options, or the Exit that answers them (help, version, a usage error).
std::variant<Options, quill::Exit> parseOptions(int argc, char** argv) {
  const quill::ProgramSpec& spec = replayProgram();
  auto split = quill::splitArguments(spec, quill::argumentsOf(argc, argv));
  if (auto* exit = std::get_if<quill::Exit>(&split)) return *exit;
  const quill::Arguments& given = std::get<quill::Arguments>(split);
  Options options;
  options.script = given.operands.front();
  const std::optional<std::string> out = given.value("out");
  if (!out) return quill::usageFailure(spec, "no --out folder given");
  options.outDir = *out;
  if (const auto data = given.value("data")) options.dataDir = *data;
  if (const auto wav = given.value("wav")) options.wavFile = *wav;
  if (const auto text = given.value("until")) {
    options.untilUs = quill::parseMillisecondsAsUs(*text);
    if (!options.untilUs)
      return quill::usageFailure(spec, "bad --until " + quill::quoteForMessage(*text) + " (milliseconds)");
  }
  if (const auto text = given.value("sound")) {
    options.sound = quill::parseSoundAnswer(*text);
    if (!options.sound) {
      return quill::usageFailure(
          spec, "bad --sound " + quill::quoteForMessage(*text) + " (" + std::string(quill::kSoundAnswerNames) + ")");
    }
  }
  options.mouseInstalled = !given.has("no-mouse");
  options.trace = !given.has("no-trace");
  return options;
}

// The drive: the folder of this executable (the build tree's data files lie
// beside it) or, installed, its share/quill.
fs::path defaultDataDir() { return quill::installedDataFolder(quill::executableFolder("quill-replay")); }

// The script's text; a UsageError when it cannot be read or is too large. Only a regular file
// is opened: a FIFO would hold the open until something wrote to it, and a device (an endless
// /dev/zero, say) or a folder is no script.
std::string readScriptText(const fs::path& file) {
  std::error_code error;
  const std::string cannotRead = "cannot read script " + quill::quoteForMessage(file.string());
  const fs::file_status status = fs::status(file, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) throw UsageError{cannotRead + ": not a regular file"};
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UsageError{cannotRead};
  std::string text;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
      throw UsageError{"script " + quill::quoteForMessage(file.string()) + " is larger than 16 MiB"};
    }
  }
  if (in.bad()) throw UsageError{"cannot read script " + quill::quoteForMessage(file.string())};
  return text;
}

int usageFailure(const std::string& message) {
  return quill::reportExit(quill::usageFailure(replayProgram(), message));
}

// An output the run cannot write before it starts: the output folder or its trace.
int outputFailure(const std::string& message) {
  std::cerr << "quill-replay: " << message << "\n";
  return kExitOutputFailed;
}

// The script, or nullopt after saying on stderr what is wrong with it.
std::optional<quill::ReplayScript> loadScript(const Options& options) {
  std::string text;
  try {
    text = readScriptText(options.script);
  } catch (const UsageError& error) {
    usageFailure(error.message);
    return std::nullopt;
  }
  auto lineFailure = [&](int lineNumber, const std::string& message) {
    std::cerr << options.script.string() << ":" << lineNumber << ": " << message << "\n";
    return std::nullopt;
  };
  try {
    quill::ReplayScript script = quill::parseReplayScript(text);
    for (const quill::ScriptCommand& command : script.commands) {
      if (command.timeUs > kLongestUnaskedRunUs && (!options.untilUs || *options.untilUs < command.timeUs)) {
        return lineFailure(command.lineNumber, "a time past 24 hours (86400000 ms) needs an --until at least as long");
      }
    }
    return script;
  } catch (const quill::ScriptError& error) {
    return lineFailure(error.lineNumber, error.what());
  }
}

// Runs the magazine to its end or to the time limit; the exit status.
int runToEnd(quill::VirtualHost& host, const Options& options, quill::TraceSink* trace) {
  quill::PcConfig config;
  config.mouseInstalled = options.mouseInstalled;
  config.trace = trace;
  quill::MusicDriver musicDriver;  // the code behind the driver image's entries
  quill::Pc pc(host, config);      // outlives the run: the last screen stays for the snaps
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
  std::optional<quill::ReplayScript> script = loadScript(options);
  if (!script) return kExitUsage;
  const fs::path dataDir = options.dataDir.value_or(defaultDataDir());
  std::error_code error;
  if (!fs::is_directory(dataDir, error))
    return usageFailure("no data folder " + quill::quoteForMessage(dataDir.string()));
  fs::create_directories(options.outDir, error);
  if (!fs::is_directory(options.outDir, error)) {
    return outputFailure("cannot make the output folder " + quill::quoteForMessage(options.outDir.string()));
  }
  std::optional<quill::TraceFile> trace;
  if (options.trace) {
    trace.emplace(options.outDir / "trace.jsonl");
    if (!trace->good()) {
      return outputFailure("cannot write " + quill::quoteForMessage((options.outDir / "trace.jsonl").string()));
    }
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
  settings.soundAnswer = options.sound;
  std::optional<quill::WavWriter> wav;
  if (options.wavFile) {
    wav.emplace(*options.wavFile, quill::kAudioRateHz);
    settings.recordAudio = [&wav](const std::int16_t* stereo, std::size_t frames) { wav->append(stereo, frames); };
  }
  quill::DataFolder data(dataDir);
  quill::VirtualHost host(std::move(*script), data, takeSnap, settings);

  const int status = runToEnd(host, options, trace ? &*trace : nullptr);
  reportSnapsPastTimeLimit(host.snapsPastTimeLimit());

  if (trace && !trace->close() && outputFailure.empty()) outputFailure = "cannot write the trace";
  if (wav) {
    if (wav->full()) {
      std::cerr << "quill-replay: the WAV file is full at 4 GiB; it stops after "
                << wav->frames() * 1000 / quill::kAudioRateHz << " ms of the run\n";
    }
    try {
      wav->finish();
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
  try {
    const std::variant<Options, quill::Exit> parsed = parseOptions(argc, argv);
    if (const auto* exit = std::get_if<quill::Exit>(&parsed)) return quill::reportExit(*exit);
    return replay(std::get<Options>(parsed));
  } catch (const std::exception& error) {
    // What the runner does not foresee (memory, the system) ends it with a message, never an abort.
    std::cerr << "quill-replay: " << error.what() << "\n";
    return kExitInternalError;
  }
}
