// Helpers for scenario tests: whole runs of quill-replay on a script, and
// readers for what a run leaves behind (trace, text dumps, PNG snaps).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/snapshot/Png.h"

namespace quill::scenario {

// One JSON value, as the trace writes them.
struct JsonValue {
  enum class Kind { Null, Boolean, Integer, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;                                // Integer
  double number = 0;                                       // Integer and Number
  std::string text;                                        // String, as UTF-8
  std::vector<JsonValue> items;                            // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, in order

  const JsonValue* find(std::string_view key) const;
  bool operator==(const JsonValue& other) const;
};

// The value written as JSON, for test messages.
std::string toJson(const JsonValue& value);
inline void PrintTo(const JsonValue& value, std::ostream* out) { *out << toJson(value); }

// Throws std::runtime_error on text that is not one JSON value.
JsonValue parseJson(std::string_view text);

// JSON for a value of a test's expectation: ints, bools, strings and arrays.
JsonValue jsonInt(std::int64_t value);
JsonValue jsonBool(bool value);
JsonValue jsonText(std::string_view value);
JsonValue jsonArray(std::vector<JsonValue> items);

// One line of trace.jsonl.
struct TraceRecord {
  std::optional<double> timeMs;     // "t"
  std::string op;                   // "op"
  std::vector<JsonValue> args;      // "args"
  std::optional<JsonValue> result;  // "result"
  int first = -1;                   // "first" of a DAC access
  int count = -1;                   // "count" of a DAC access
  std::string rgb;                  // "rgb" of a DAC access, hex
  std::optional<int> status;        // "status" of the exit line
  JsonValue json;                   // the whole line
};

std::vector<TraceRecord> readTrace(const std::filesystem::path& file);

// A text dump (NAME.txt) as its lines, each as Unicode code points.
std::vector<std::u32string> readTextDump(const std::filesystem::path& file);
// An attribute dump (NAME.attr) as 25 rows of 80 attribute bytes.
std::vector<std::vector<std::uint8_t>> readAttributeDump(const std::filesystem::path& file);
std::u32string utf8ToCodePoints(std::string_view utf8);

std::string readFileBytes(const std::filesystem::path& file);

// A finished run of quill-replay in a folder of its own, removed with it.
class ReplayRun {
 public:
  ReplayRun(const ReplayRun&) = delete;
  ReplayRun& operator=(const ReplayRun&) = delete;
  ReplayRun(ReplayRun&& other) noexcept;
  ~ReplayRun();

  int exitStatus() const { return exitStatus_; }
  const std::string& errorOutput() const { return errorOutput_; }
  // The --out folder: snaps and trace.jsonl.
  std::filesystem::path outDir() const { return folder_ / "out"; }
  std::filesystem::path folder() const { return folder_; }

  std::vector<TraceRecord> trace() const { return readTrace(outDir() / "trace.jsonl"); }
  PngPicture snapPicture(std::string_view name) const;
  std::vector<std::u32string> snapText(std::string_view name) const;
  std::vector<std::vector<std::uint8_t>> snapAttributes(std::string_view name) const;

 private:
  friend ReplayRun runReplayCommand(std::string_view, const std::vector<std::string>&);
  friend ReplayRun runReplayKilledWhen(std::string_view, const std::vector<std::string>&,
                                       const std::function<bool(const std::filesystem::path&)>&);
  explicit ReplayRun(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
  int exitStatus_ = -1;
  std::string errorOutput_;
  std::string keptName_;  // where QUILL_SCENARIO_KEEP keeps the folder
};

// Writes the script to a fresh folder as script.txt, runs
// `quill-replay script.txt --out OUT ARGUMENTS...` there and waits for it.
// Relative paths in the arguments are relative to that folder.
ReplayRun runReplay(std::string_view scriptText, const std::vector<std::string>& arguments = {});

// The same with the whole command line after the program's name given:
// `quill-replay ARGUMENTS...`; script.txt is written as before and outDir()
// names the folder "out" whether or not the arguments use it.
ReplayRun runReplayCommand(std::string_view scriptText, const std::vector<std::string>& arguments);

// runReplay, killed with SIGKILL as soon as `ready` holds for the out folder
// (checked every few milliseconds, for at most a minute), unless it ends
// first; exitStatus() is then 137.
ReplayRun runReplayKilledWhen(std::string_view scriptText, const std::vector<std::string>& arguments,
                              const std::function<bool(const std::filesystem::path&)>& ready);

}  // namespace quill::scenario
