// The programs' command lines, in the usual conventions: long options
// (--name VALUE or --name=VALUE), -- ends them, --help and --version answered
// on standard output with status 0, anything wrong answered with one line on
// standard error naming it and status 64. Pure: nothing here writes or exits;
// the caller hands an Exit to its one writer (a terminal's streams, or a
// message box where there is no terminal).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/present/SoundAnswer.h"

namespace quill {

inline constexpr int kExitUsage = 64;

// What a program says and the status it ends with, instead of running.
struct Exit {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

struct OptionSpec {
  std::string_view name;       // without the dashes
  std::string_view valueName;  // empty for an option without a value
  std::string_view help;
};

struct ProgramSpec {
  std::string_view program;
  std::string_view operands;  // as the usage line shows them, e.g. "SCRIPT"
  std::string_view summary;   // one line: what the program does
  std::vector<OptionSpec> options;
  std::size_t minOperands = 0;
  std::size_t maxOperands = 0;
};

// An argument list split into its options (in order, each once at most: a
// repeated option's last value counts) and operands.
struct Arguments {
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;

  bool has(std::string_view name) const;
  std::optional<std::string> value(std::string_view name) const;
};

// The whole --help text.
std::string helpText(const ProgramSpec& spec);
std::string versionText(const ProgramSpec& spec);
// The one-line failure: "PROGRAM: MESSAGE (PROGRAM --help lists the options)".
Exit usageFailure(const ProgramSpec& spec, const std::string& message);

// The arguments after the program's name; an Exit for --help, --version and
// every error (unknown option, missing value, wrong number of operands).
std::variant<Arguments, Exit> splitArguments(const ProgramSpec& spec, const std::vector<std::string>& arguments);

// Value readers: nullopt for a value that is not of the form.
std::optional<int> parseWholeNumber(std::string_view text, int least, int most);
struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
std::optional<WindowSize> parseWindowSize(std::string_view text);

// --- quill ---

struct QuillOptions {
  bool fullScreen = false;
  WindowSize window{960, 720};  // the window's first size (3 x 320x240)
  std::optional<std::filesystem::path> dataFolder;
  int volumePercent = 100;           // the host's output level
  std::optional<SoundAnswer> sound;  // answers the magazine's two questions
};

const ProgramSpec& quillProgram();
std::variant<QuillOptions, Exit> parseQuillOptions(const std::vector<std::string>& arguments);

// Writes the Exit's texts to standard output and error; its status.
int reportExit(const Exit& exit);

// Every argument after argv[0].
std::vector<std::string> argumentsOf(int argc, char** argv);

}  // namespace quill
