/*
 * Turns an argument list into checked settings, or into an Exit holding the text and status to end
 * with. A ProgramSpec table drives both the parsing and the help text: splitArguments checks names
 * and the presence of values against it, then parseQuillOptions reads each value and its range.
 * Errors travel back as return values, and the first one found ends the parse. Nothing is shown
 * until reportExit is handed the Exit. A new option needs a row in the table and a reader in
 * parseQuillOptions.
 */
#include "host/cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "host/cli/Messages.h"
#include "host/cli/UserMessage.h"

#ifndef QUILL_VERSION
// A macro holding a quoted string, since versionText joins it to the literals beside it.
#define QUILL_VERSION "unknown"
#endif

namespace quill {
namespace {

// The pointer leads into spec.options, so it is good only while the spec lives and its list is
// unchanged.
const OptionSpec* findOption(const ProgramSpec& spec, std::string_view name) {
  for (const OptionSpec& option : spec.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string usageLine(const ProgramSpec& spec) {
  std::string line = "usage: " + std::string(spec.program) + " [OPTION]...";
  if (!spec.operands.empty()) line += " " + std::string(spec.operands);
  return line;
}

std::string plural(std::size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

// The operands against the program's bounds; an error message naming the
// first one too many, or what is missing.
std::optional<std::string> operandCountError(const ProgramSpec& spec, const std::vector<std::string>& operands) {
  if (operands.size() < spec.minOperands) return "missing " + std::string(spec.operands);
  if (operands.size() > spec.maxOperands) {
    // The index maxOperands is the first operand over the limit: with a limit of 0 that is
    // operands[0]. The size test above keeps it in range.
    const std::string extra = quoteForMessage(operands[spec.maxOperands]);
    if (spec.maxOperands == 0) return "unexpected argument " + extra + " (it takes no operands)";
    return "unexpected argument " + extra + " (it takes " + plural(spec.maxOperands, "operand") + ", " +
           std::string(spec.operands) + ")";
  }
  return std::nullopt;
}

}  // namespace

bool Arguments::has(std::string_view name) const { return value(name).has_value(); }

// Searching from the back makes the last of a repeated option count: --scale 2 --scale 3 gives
// "3". An option without a value is stored with an empty text, so has() still finds it.
std::optional<std::string> Arguments::value(std::string_view name) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

std::string helpText(const ProgramSpec& spec) {
  std::string text = usageLine(spec) + "\n" + std::string(spec.summary) + "\n\nOptions:\n";
  for (const OptionSpec& option : spec.options) {
    std::string left = "  --" + std::string(option.name);
    if (!option.valueName.empty()) left += " " + std::string(option.valueName);
    // Help texts start in column 26. "  --window WIDTHxHEIGHT" is 23 long and gets 3 spaces; a
    // left part of 26 or more, such as that of --sound, keeps its own line and the help goes below
    // it.
    if (left.size() < 26) left.resize(26, ' ');
    else left += "\n" + std::string(26, ' ');
    text += left + std::string(option.help) + "\n";
  }
  return text;
}

std::string versionText(const ProgramSpec& spec) { return std::string(spec.program) + " " QUILL_VERSION "\n"; }

Exit usageFailure(const ProgramSpec& spec, const std::string& message) {
  const std::string program(spec.program);
  return Exit{kExitUsage, "", program + ": " + message + "; " + program + " --help lists the options\n"};
}

std::variant<Arguments, Exit> splitArguments(const ProgramSpec& spec, const std::vector<std::string>& arguments) {
  Arguments result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and an empty argument count as operands.
    const bool looksLikeOption = argument.size() > 1 && argument[0] == '-';
    if (optionsEnded || !looksLikeOption) {
      result.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Short options do not exist here, so "-h" is refused as a whole.
    if (argument.rfind("--", 0) != 0) return usageFailure(spec, "unknown option " + quoteForMessage(argument));
    const std::size_t equals = argument.find('=');
    // For "--scale=3" the sign is at 7, so 5 characters from position 2 give "scale".
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* option = findOption(spec, name);
    if (!option) return usageFailure(spec, "unknown option " + quoteForMessage("--" + name));
    // Answered on the spot: errors further along the line go unnoticed, while one before it has
    // already ended the parse.
    if (name == "help") return Exit{0, helpText(spec), ""};
    if (name == "version") return Exit{0, versionText(spec), ""};
    std::string value;
    if (option->valueName.empty()) {
      // Even an empty value, as in "--mute=", is refused.
      if (equals != std::string::npos) return usageFailure(spec, "--" + name + " takes no value");
    } else if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, leading dashes included, and ++i keeps
      // the loop from reading it again.
      value = arguments[++i];
    } else {
      return usageFailure(spec, "--" + name + " needs a value (" + std::string(option->valueName) + ")");
    }
    result.options.emplace_back(name, value);
  }
  // Counted after the loop, so --help is answered even when operands are missing.
  if (const std::optional<std::string> error = operandCountError(spec, result.operands)) {
    return usageFailure(spec, *error);
  }
  return result;
}

std::optional<int> parseWholeNumber(std::string_view text, int least, int most) {
  int number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // from_chars takes no leading space or plus sign and reports overflow as an error. The test on
  // stop refuses trailing characters: "12px" stops at the p.
  if (text.empty() || error != std::errc() || stop != end || number < least || number > most) return std::nullopt;
  return number;
}

std::optional<WindowSize> parseWindowSize(std::string_view text) {
  constexpr int kLeast = 320;
  constexpr int kMost = 16384;
  // Splits at the first x; in "960x720x2" the height text is "720x2", which parseWholeNumber
  // refuses.
  const std::size_t cross = text.find('x');
  if (cross == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = parseWholeNumber(text.substr(0, cross), kLeast, kMost);
  const std::optional<int> height = parseWholeNumber(text.substr(cross + 1), 240, kMost);
  if (!width || !height) return std::nullopt;
  return WindowSize{*width, *height};
}

// --- quill ---

const ProgramSpec& quillProgram() {
  // Built once and kept to the program's end, so the returned reference and pointers into its
  // options stay valid.
  static const ProgramSpec spec{
      "quill",
      "",
      "Issue 1 of a 1990s DOS disk magazine, in a window.",
      {{"fullscreen", "", "start in full screen (Alt+Enter toggles it)"},
       {"window", "WIDTHxHEIGHT", "the window's size in pixels (at least 320x240; default 960x720)"},
       {"scale", "N", "the window's size as N times 320x240 (1 to 16)"},
       {"data", "DIR", "the folder holding QUILLDAT.DAT and Music.mod"},
       {"volume", "0..100", "the sound's output level in per cent (default 100)"},
       {"mute", "", "no sound (the music still plays, silently)"},
       {"sound", "card|speaker-slow|speaker-fast", "answer the two sound questions: N, or Y and A, or Y and B"},
       {"help", "", "show this help and exit"},
       {"version", "", "show the version and exit"}},
      0,
      0};
  return spec;
}

std::variant<QuillOptions, Exit> parseQuillOptions(const std::vector<std::string>& arguments) {
  const ProgramSpec& spec = quillProgram();
  std::variant<Arguments, Exit> split = splitArguments(spec, arguments);
  if (Exit* exit = std::get_if<Exit>(&split)) return *exit;
  const Arguments& given = std::get<Arguments>(split);
  auto bad = [&spec](std::string_view option, const std::string& value, std::string_view wanted) {
    return usageFailure(
        spec, "bad --" + std::string(option) + " " + quoteForMessage(value) + " (" + std::string(wanted) + ")");
  };
  QuillOptions options;
  options.fullScreen = given.has("fullscreen");
  // Tested before either value is read, so giving both is reported even when one is malformed.
  if (given.has("window") && given.has("scale"))
    return usageFailure(spec, "--window and --scale both set the size: give one");
  if (const auto text = given.value("window")) {
    const std::optional<WindowSize> size = parseWindowSize(*text);
    if (!size) return bad("window", *text, "WIDTHxHEIGHT, at least 320x240");
    options.window = *size;
  }
  if (const auto text = given.value("scale")) {
    const std::optional<int> scale = parseWholeNumber(*text, 1, 16);
    if (!scale) return bad("scale", *text, "a whole number from 1 to 16");
    // The same 4:3 shape at every scale: 3 gives 960x720, the default size.
    options.window = WindowSize{320 * *scale, 240 * *scale};
  }
  if (const auto text = given.value("data")) {
    std::error_code error;
    // With the error_code form a path that cannot be examined counts as not a folder instead of
    // throwing.
    if (text->empty() || !std::filesystem::is_directory(*text, error)) return bad("data", *text, "not a folder");
    options.dataFolder = *text;
  }
  if (const auto text = given.value("volume")) {
    const std::optional<int> volume = parseWholeNumber(*text, 0, 100);
    if (!volume) return bad("volume", *text, "a whole number from 0 to 100");
    options.volumePercent = *volume;
  }
  // Comes after the volume, so --mute wins wherever it stands on the line, though a bad --volume
  // is still reported.
  if (given.has("mute")) options.volumePercent = 0;
  if (const auto text = given.value("sound")) {
    options.sound = parseSoundAnswer(*text);
    if (!options.sound) return bad("sound", *text, kSoundAnswerNames);
  }
  return options;
}

int reportExit(const Exit& exit) {
  // Each text ends in a line end, which tellUser writes itself.
  const auto told = [](const std::string& text, MessageKind kind) {
    // Takes off one line end at most: the comparison adds 1 or 0. The empty test must come first,
    // as back() needs a character.
    if (!text.empty()) tellUser(std::string_view(text).substr(0, text.size() - (text.back() == '\n')), kind);
  };
  told(exit.out, MessageKind::Answer);
  told(exit.err, MessageKind::Error);
  return exit.status;
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
  std::vector<std::string> arguments;
  // Starts at 1 to pass over the program's name; an argc of 0 gives an empty list.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace quill
