/*
 * Parses a replay script into a list of timed commands and refuses it at the first bad line.
 * parseReplayScript cuts the text into lines and feeds them in order to one ScriptParser, which
 * splits each into words, reads the time and then the command. The parser carries the previous
 * time, the held keys and the used snap names from line to line, so a line can be refused because
 * of an earlier one. Errors leave as ScriptError with the current line number.
 */
#include "host/virtual/ReplayScript.h"

#include <algorithm>
#include <set>

namespace quill {
namespace {

// Up to 12 digits before the point: microseconds stay far inside 64 bits.
constexpr std::size_t kMaxWholeDigits = 12;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would otherwise be
// negative and count as control characters.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// "123" or "123.4" or "123.456" as thousandths; nullopt otherwise.
std::optional<std::uint64_t> parseThousandths(std::string_view text) {
  const std::size_t point = text.find('.');
  // Without a point the position is npos, and the whole text is taken.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() || whole.size() > kMaxWholeDigits || !std::all_of(whole.begin(), whole.end(), isDigit)) {
    return std::nullopt;
  }
  // A point needs one to three digits after it, so "12." and "1.2345" are both refused.
  if (point != std::string_view::npos &&
      (fraction.empty() || fraction.size() > 3 || !std::all_of(fraction.begin(), fraction.end(), isDigit))) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : whole) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  std::uint64_t thousandths = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Missing digits count as zeros: "12.5" reads 5, 0, 0 and gives 12 * 1000 + 500 = 12500.
    const char digit = i < fraction.size() ? fraction[i] : '0';
    thousandths = thousandths * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return value * 1000 + thousandths;
}

std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    // Trailing blanks leave pos equal to start, and this test keeps them from adding an empty
    // word.
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
  return words;
}

std::string formatMs(std::uint64_t timeUs) {
  std::string text = std::to_string(timeUs / 1000);
  if (const std::uint64_t rest = timeUs % 1000; rest != 0) {
    // Adding 1000 keeps the leading zeros. For 3050 the rest is 50, "1050" becomes "050", and
    // dropping the trailing zero gives "3.05".
    std::string fraction = std::to_string(rest + 1000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text;
}

// Builds the script line by line, keeping what it needs to refuse a line:
// the previous time, the keys held down and the snap names used.
class ScriptParser {
 public:
  // Moves the script out, so the parser is spent after this call.
  ReplayScript finish() { return std::move(script_); }

  void parseLine(int lineNumber, std::string_view line) {
    // The cut happens before the words are split, so no key or snap name can contain '#'.
    line = line.substr(0, line.find('#'));
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) return;
    // Set before anything below can fail, because fail takes the line number from this field.
    lineNumber_ = lineNumber;
    ScriptCommand command;
    command.lineNumber = lineNumber;
    command.timeUs = parseTime(words[0]);
    if (words.size() < 2) fail("a command must follow the time");
    parseCommand(words[1], {words.begin() + 2, words.end()}, command);
    script_.commands.push_back(std::move(command));
  }

 private:
  [[noreturn]] void fail(const std::string& message) const { throw ScriptError(lineNumber_, message); }

  std::uint64_t parseTime(std::string_view word) {
    const std::optional<std::uint64_t> timeUs = parseMillisecondsAsUs(word);
    if (!timeUs) fail("bad time " + quoteForMessage(word) + " (milliseconds, like 1500 or 12.5)");
    // Equal times are accepted, so several commands can share one moment and keep their written
    // order.
    if (*timeUs < previousUs_) {
      fail("time " + formatMs(*timeUs) + " is before the previous line's " + formatMs(previousUs_));
    }
    previousUs_ = *timeUs;
    return *timeUs;
  }

  void expectArguments(std::string_view name, const std::vector<std::string_view>& arguments, std::size_t count,
                       std::string_view what) const {
    if (arguments.size() != count) fail(std::string(name) + " takes " + std::string(what));
  }

  ScriptKey parseKey(std::string_view word) const {
    const std::optional<ScriptKey> key = parseKeyName(word);
    if (!key) fail("unknown key name " + quoteForMessage(word));
    return *key;
  }

  bool isHeld(PcKey key) const { return std::find(held_.begin(), held_.end(), key) != held_.end(); }

  void parseCommand(std::string_view name, const std::vector<std::string_view>& arguments, ScriptCommand& command) {
    using Kind = ScriptCommand::Kind;
    if (name == "key") {
      expectArguments(name, arguments, 1, "one key name");
      command.kind = Kind::Key;
      command.key = parseKey(arguments[0]);
      // Typing the key would also release it and so end the hold. Only the main key is tested:
      // "shift+a" is allowed while shift is held.
      if (isHeld(command.key.key)) fail(quoteForMessage(arguments[0]) + " is held down (keyup it first)");
    } else if (name == "keydown" || name == "keyup") {
      expectArguments(name, arguments, 1, "one key name");
      command.kind = name == "keydown" ? Kind::KeyDown : Kind::KeyUp;
      command.key = parseKey(arguments[0]);
      if (command.key.shift || command.key.ctrl || command.key.alt) {
        fail(std::string(name) + " takes a single key: hold shift, ctrl or alt with a keydown of its own");
      }
      updateHeld(command.kind == Kind::KeyDown, command.key.key, arguments[0]);
    } else if (name == "mouse") {
      expectArguments(name, arguments, 2, "x and y");
      command.kind = Kind::Mouse;
      parseMousePosition(arguments[0], arguments[1], command);
    } else if (name == "button") {
      expectArguments(name, arguments, 1, "down or up");
      if (arguments[0] != "down" && arguments[0] != "up") {
        fail("button takes down or up, not " + quoteForMessage(arguments[0]));
      }
      command.kind = arguments[0] == "down" ? Kind::ButtonDown : Kind::ButtonUp;
    } else if (name == "snap") {
      expectArguments(name, arguments, 1, "one name");
      command.kind = Kind::Snap;
      // The words are views into the script text, so the name is copied to let the command outlive
      // it.
      command.snapName = std::string(arguments[0]);
      if (!isValidSnapName(command.snapName)) {
        fail("bad snap name " + quoteForMessage(arguments[0]) + " (a file name of at most " +
             std::to_string(kMaxSnapNameBytes) + " bytes, without / or \\ or control characters)");
      }
      // insert reports false for a name already in the set. Snap files are named after it, so a
      // second use would write over the first. The comparison is case-sensitive.
      if (!snapNames_.insert(command.snapName).second) {
        fail("snap name " + quoteForMessage(arguments[0]) + " is used twice");
      }
    } else if (name == "break" || name == "close") {
      expectArguments(name, arguments, 0, "nothing more");
      command.kind = name == "break" ? Kind::Break : Kind::Close;
    } else {
      fail("unknown command " + quoteForMessage(name));
    }
  }

  void updateHeld(bool down, PcKey key, std::string_view word) {
    if (down) {
      // Refusing a second keydown keeps each key in held_ at most once, so the single erase below
      // is enough to release it.
      if (isHeld(key)) fail(quoteForMessage(word) + " is already held down");
      held_.push_back(key);
    } else {
      if (!isHeld(key)) fail(quoteForMessage(word) + " is not held down");
      held_.erase(std::find(held_.begin(), held_.end(), key));
    }
  }

  // x is a pixel of the 320-wide screen, possibly with .5 for the driver's odd
  // units; y a pixel row.
  void parseMousePosition(std::string_view xWord, std::string_view yWord, ScriptCommand& command) const {
    const std::optional<std::uint64_t> x = parseThousandths(xWord);
    const std::optional<std::uint64_t> y = parseThousandths(yWord);
    // The driver's units are half pixels. For 12.5 the value is 12500, doubled 25000, which is
    // whole and gives unit 25; 12.25 doubles to 24500 and is refused. The largest x accepted is
    // 319.5, unit 639.
    const bool xGood = x && (*x * 2) % 1000 == 0 && *x * 2 / 1000 < 640;
    const bool yGood = y && *y % 1000 == 0 && *y / 1000 < 200;
    if (!xGood || !yGood) {
      fail("bad mouse position " + quoteForMessage(std::string(xWord) + " " + std::string(yWord)) +
           " (x 0..319, or half-way like 12.5; y 0..199)");
    }
    // fail does not return, so both values are present here.
    command.mouseX = static_cast<int>(*x * 2 / 1000);
    command.mouseY = static_cast<int>(*y / 1000);
  }

  ReplayScript script_;
  int lineNumber_ = 0;
  std::uint64_t previousUs_ = 0;
  // Keys with a keydown and no keyup so far. finish does not look at it, so a script may end with
  // keys still down.
  std::vector<PcKey> held_;
  std::set<std::string> snapNames_;
};

}  // namespace

// The last command is also the latest, because parseTime refuses a time that goes back.
std::uint64_t ReplayScript::lastTimeUs() const { return commands.empty() ? 0 : commands.back().timeUs; }

// A thousandth of a millisecond is a microsecond, so the parsed number needs no conversion.
std::optional<std::uint64_t> parseMillisecondsAsUs(std::string_view text) { return parseThousandths(text); }

bool isValidSnapName(std::string_view name) {
  // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
  if (name.empty() || name.size() > kMaxSnapNameBytes || name == "." || name.find("..") != std::string_view::npos) {
    return false;
  }
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || isControl(c); });
}

ReplayScript parseReplayScript(std::string_view text) {
  ScriptParser parser;
  int lineNumber = 0;
  std::size_t pos = 0;
  // The end position is included, so text that is empty or ends in a line break yields one last
  // blank line, which parseLine skips. The step past the end then stops the loop.
  while (pos <= text.size()) {
    // A line ends at LF, CR LF or a lone CR.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    parser.parseLine(++lineNumber, text.substr(pos, end - pos));
    // CR LF is stepped over as a pair; taken singly it would count as two lines and put the error
    // line numbers out.
    pos = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return parser.finish();
}

}  // namespace quill
