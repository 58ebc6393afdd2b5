/*
 * Starts the replay program as a child process in a temporary folder of its own and turns what it
 * leaves there into values a test can check. A run writes the script, starts the program, waits
 * for it and keeps its status and error text in a ReplayRun, whose methods read the snaps' files
 * when asked. Those files last as long as the ReplayRun: its destructor removes the folder or
 * moves it to where runs are kept. Windows and POSIX each define the same three process functions,
 * so the code above them is shared. Trace lines go through a small JSON parser that throws at
 * malformed text.
 */
#include "ScenarioHarness.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/TempFolder.h"

namespace quill::scenario {
namespace {

namespace fs = std::filesystem;

// A recursive-descent reader for one JSON value.
class JsonReader {
 public:
  // Keeps a view and no copy, so the text must outlive the reader.
  explicit JsonReader(std::string_view text) : text_(text) {}

  // One value must fill the text: "1 2" fails at the 2, and so do two records run together on one
  // line.
  JsonValue readDocument() {
    JsonValue value = readValue();
    skipSpace();
    if (pos_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("bad JSON at offset " + std::to_string(pos_) + ": " + what + " in " + std::string(text_));
  }

  void skipSpace() {
    while (pos_ < text_.size() && std::strchr(" \t\r\n", text_[pos_]) != nullptr) ++pos_;
  }

  // Gives the next character after white space without taking it. The inside of a string is read
  // straight from text_ instead, since spaces count there.
  char peek() {
    skipSpace();
    if (pos_ >= text_.size()) fail("unexpected end");
    return text_[pos_];
  }

  void expect(char c) {
    if (peek() != c) fail(std::string("expected ") + c);
    ++pos_;
  }

  // Moves on just when the whole word is there, so a failed try leaves pos_ in place for the next
  // one. It skips no white space; readValue has done that through peek.
  bool takeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The first character decides the kind. Arrays and objects call this method again for what they
  // hold, so nesting is limited by the call stack.
  JsonValue readValue() {
    JsonValue value;
    const char c = peek();
    if (c == '{') {
      value.kind = JsonValue::Kind::Object;
      ++pos_;
      // The empty object is settled here, so the loop can insist on a name at its start: {"a":1,}
      // fails there, after the comma.
      if (peek() == '}') {
        ++pos_;
        return value;
      }
      for (;;) {
        if (peek() != '"') fail("expected a member name");
        std::string key = readString();
        expect(':');
        // Members keep their order, and repeated names are kept too; find then gives the first.
        value.members.emplace_back(std::move(key), readValue());
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        expect('}');
        return value;
      }
    }
    if (c == '[') {
      value.kind = JsonValue::Kind::Array;
      ++pos_;
      if (peek() == ']') {
        ++pos_;
        return value;
      }
      for (;;) {
        // A value must follow a comma: in [1,] readNumber finds no digits before the bracket and
        // fails.
        value.items.push_back(readValue());
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        expect(']');
        return value;
      }
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::String;
      value.text = readString();
      return value;
    }
    if (takeWord("true") || takeWord("false")) {
      value.kind = JsonValue::Kind::Boolean;
      // pos_ already stands past the word, so the four characters before it are "true" or, from
      // false, "alse".
      value.boolean = text_.substr(pos_ - 4, 4) == "true";
      return value;
    }
    if (takeWord("null")) return value;
    return readNumber();
  }

  // Gathers the characters a number may contain and leaves the checking to strtod, which has to
  // use them up: 1-2 is gathered whole, but strtod stops after the 1 and the text is refused.
  JsonValue readNumber() {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    // A point or an exponent makes a Number: 5 is an Integer, 5.0 and 5e0 are not.
    bool integral = true;
    while (pos_ < text_.size() && std::strchr("0123456789.eE+-", text_[pos_]) != nullptr) {
      if (std::strchr(".eE", text_[pos_]) != nullptr) integral = false;
      ++pos_;
    }
    const std::string digits(text_.substr(start, pos_ - start));
    if (digits.empty() || digits == "-") fail("expected a value");
    JsonValue value;
    char* end = nullptr;
    // Set for integers too, so toRecord can take a time from number whether or not it has a
    // fraction.
    value.number = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size()) fail("bad number " + digits);
    if (integral) {
      value.kind = JsonValue::Kind::Integer;
      value.integer = std::strtoll(digits.c_str(), nullptr, 10);
    } else {
      value.kind = JsonValue::Kind::Number;
    }
    return value;
  }

  unsigned readHex4() {
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      code <<= 4;
      if (h >= '0' && h <= '9') code |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') code |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') code |= static_cast<unsigned>(h - 'A' + 10);
      else fail("bad \\u escape");
    }
    return code;
  }

  // The lead byte's high bits tell the length and each later byte carries six bits: U+00E9 becomes
  // C3 A9 and U+2588 becomes E2 96 88.
  static void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // Bytes outside escapes are copied as they are, so UTF-8 in the text passes through unchanged.
  std::string readString() {
    expect('"');
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t code = readHex4();
          // A character past U+FFFF comes as two escapes with ten bits in each: D83C and DFB5 give
          // 0x10000 + 0xF000 + 0x3B5 = U+1F3B5.
          if (code >= 0xD800 && code < 0xDC00 && takeWord("\\u")) {
            code = 0x10000 + ((code - 0xD800) << 10) + (readHex4() - 0xDC00);
          }
          appendUtf8(out, code);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  std::string_view text_;
  // Offset of the next unread byte. It never passes the size of text_, or substr in takeWord would
  // throw.
  std::size_t pos_ = 0;
};

// The members are optional, and a missing one leaves its field as it was made. result is set even
// for a JSON null, so has_value tells whether the member was there.
TraceRecord toRecord(JsonValue json) {
  if (json.kind != JsonValue::Kind::Object) throw std::runtime_error("trace line is not an object");
  TraceRecord record;
  if (const JsonValue* t = json.find("t")) record.timeMs = t->number;
  if (const JsonValue* op = json.find("op")) record.op = op->text;
  if (const JsonValue* args = json.find("args")) record.args = args->items;
  if (const JsonValue* result = json.find("result")) record.result = *result;
  if (const JsonValue* first = json.find("first")) record.first = static_cast<int>(first->integer);
  if (const JsonValue* count = json.find("count")) record.count = static_cast<int>(count->integer);
  if (const JsonValue* rgb = json.find("rgb")) record.rgb = rgb->text;
  if (const JsonValue* status = json.find("status")) record.status = static_cast<int>(status->integer);
  // Moved last, because the pointers from find above point into json.
  record.json = std::move(json);
  return record;
}

// Drops the newline of each line and counts a last line that has none. Binary mode leaves a CR in
// place on Windows as well.
std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program the runs start: QUILL_SCENARIO_REPLAY names another build's
// quill-replay (bench/compare-builds.sh runs these tests on two builds).
std::string replayExecutable() {
  const char* other = std::getenv("QUILL_SCENARIO_REPLAY");
  return other && *other ? other : QUILL_REPLAY_EXECUTABLE;
}

// The process's id, as the tests write it into the names of their own folders.
std::string processId() {
#ifdef _WIN32
  return std::to_string(::GetCurrentProcessId());
#else
  return std::to_string(::getpid());
#endif
}

// An argument with the process's id taken out: the tests name their folders in the temporary
// folder with it ("quill-data-ID-..."), which would name the same run differently in two runs
// of the suite.
std::string withoutProcessId(std::string argument) {
  const std::string id = "-" + processId();
  for (std::size_t at = argument.find(id); at != std::string::npos; at = argument.find(id, at + 1)) {
    const std::size_t end = at + id.size();
    // A digit after the match means a longer number: with process id 42, "-42-x" becomes "-ID-x"
    // while "-421" stays.
    if (end == argument.size() || std::isdigit(static_cast<unsigned char>(argument[end])) == 0) {
      argument.replace(at, id.size(), "-ID");
    }
  }
  return argument;
}

// With QUILL_SCENARIO_KEEP set, a run's folder is kept there rather than
// removed, named by its test, its script and arguments, and its place among
// the runs of the same ones, so that two builds' runs can be compared.
std::string keptFolderName(std::string_view scriptText, const std::vector<std::string>& arguments) {
  // Hashes by hand because std::hash may give other values in another build, and the names of two
  // builds' runs have to match.
  std::uint64_t hash = 1469598103934665603ULL;
  auto add = [&hash](std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    // Closes each piece with a byte that UTF-8 text does not contain, so "ab", "c" and "a", "bc"
    // hash differently.
    hash = (hash ^ 0xFF) * 1099511628211ULL;
  };
  add(scriptText);
  for (const std::string& argument : arguments) add(withoutProcessId(argument));
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "suite-setup";
  // Parameterized tests have slashes in their names, which would turn into subfolders.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // Counts from 0 for as long as the process lives: the two equal runs of SameScriptSameBytes end
  // in -0 and -1.
  static std::map<std::string, int> seen;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  const std::string key = name + "-" + hex;
  return key + "-" + std::to_string(seen[key]++);
}

fs::path makeRunFolder() { return test::makeTempFolder("quill-scenario-"); }

// Binary, so line ends reach the program as the test wrote them, a lone CR included. Writing to a
// file that could not be opened fails too, so the one check covers both.
void writeFile(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

#ifdef _WIN32

using Program = HANDLE;

// One argument of a command line as Windows programs' C run-time splits it again.
std::wstring quotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special just before a quote, so they are held back until the next character
    // is known. Before a quote they are doubled and one more escapes it: one backslash and a quote
    // become three and a quote.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Doubled at the end too, or the last one would escape the closing quote.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// Starts the program in `folder` with stderr into errorFile, its input and output the null
// device; its process handle.
Program startProgram(const fs::path& folder, const std::vector<std::string>& argv, const fs::path& errorFile) {
  // Made absolute here, as the child's working folder is another one. The other arguments stay as
  // given and count from the run folder.
  const fs::path program = fs::absolute(argv.front());
  std::wstring commandLine = quotedArgument(program.wstring());
  for (std::size_t i = 1; i < argv.size(); ++i) commandLine += L" " + quotedArgument(fs::path(argv[i]).wstring());
  // TRUE makes the two handles inheritable, which the child needs to use them as its standard
  // streams.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE error = CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = null;
  startup.hStdError = error;
  PROCESS_INFORMATION started{};
  // CreateProcessW is reached with both handles open or not at all. It may write into the command
  // line, so it gets the string's own buffer.
  const bool ok = error != INVALID_HANDLE_VALUE && null != INVALID_HANDLE_VALUE &&
                  CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 folder.c_str(), &startup, &started);
  // The child holds copies of its own, so this side closes its two whether or not the start
  // worked.
  if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  if (!ok) throw std::runtime_error("cannot run " + program.string());
  CloseHandle(started.hThread);
  return started.hProcess;
}

// Waits for the program; with `noHang`, nullopt while it is still running.
std::optional<int> waitProgram(Program child, bool noHang = false) {
  if (WaitForSingleObject(child, noHang ? 0 : INFINITE) == WAIT_TIMEOUT) return std::nullopt;
  DWORD status = 0;
  GetExitCodeProcess(child, &status);
  // Once a status has been given the handle is closed, so the child cannot be waited for again.
  CloseHandle(child);
  return static_cast<int>(status);
}

// The same 137 that exitStatusOf makes of SIGKILL, so a test can compare with one number on both
// platforms.
void killProgram(Program child) { TerminateProcess(child, 128 + 9); }

#else

using Program = pid_t;

// Starts the program in `folder` with stderr into errorFile; its process id.
Program startProgram(const fs::path& folder, const std::vector<std::string>& argv, const fs::path& errorFile) {
  // Points into argv's own strings and ends with the null that execv looks for. The cast is there
  // for execv's parameter type; it does not change the strings.
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Opened before chdir, so a relative errorFile counts from the test's folder.
    const int errorFd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nullFd = open("/dev/null", O_RDWR);
    // _exit and not exit: the child is a copy of the test process and must not run its exit
    // handlers or flush its buffers a second time.
    if (errorFd < 0 || nullFd < 0 || chdir(folder.c_str()) != 0) _exit(127);
    dup2(nullFd, STDIN_FILENO);
    dup2(nullFd, STDOUT_FILENO);
    dup2(errorFd, STDERR_FILENO);
    // Returns just on failure. Standard error goes to errorFile by then, so the reason shows up in
    // errorOutput, with status 127.
    execv(pointers[0], pointers.data());
    const std::string failure = std::string("cannot run ") + pointers[0] + ": " + std::strerror(errno) + "\n";
    (void)!write(STDERR_FILENO, failure.data(), failure.size());
    _exit(127);
  }
  return child;
}

// The exit status of a wait's result, or 128 + the signal that ended it.
int exitStatusOf(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WEXITSTATUS(waitStatus);
}

// Waits for the child; with `noHang`, nullopt while it is still running.
std::optional<int> waitProgram(Program child, bool noHang = false) {
  int waitStatus = 0;
  for (;;) {
    // 0 comes back with WNOHANG while the child still runs; a wait broken by a signal is tried
    // again. A finished child is reaped here, so it must not be waited for a second time.
    const pid_t got = waitpid(child, &waitStatus, noHang ? WNOHANG : 0);
    if (got == child) return exitStatusOf(waitStatus);
    if (got == 0) return std::nullopt;
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
}

void killProgram(Program child) { kill(child, SIGKILL); }

#endif

}  // namespace

// Gives the first member of that name, or nullptr. The pointer leads into this value and is good
// while the value stays unchanged and alive.
const JsonValue* JsonValue::find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// Kinds must match first, so the Integer 5 is not the Number 5.0. Objects compare member by member
// in order: the same members in another order are unequal.
bool JsonValue::operator==(const JsonValue& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case Kind::Null: return true;
    case Kind::Boolean: return boolean == other.boolean;
    case Kind::Integer: return integer == other.integer;
    case Kind::Number: return number == other.number;
    case Kind::String: return text == other.text;
    case Kind::Array: return items == other.items;
    case Kind::Object: return members == other.members;
  }
  return false;
}

JsonValue parseJson(std::string_view text) { return JsonReader(text).readDocument(); }

std::string toJson(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Boolean: return value.boolean ? "true" : "false";
    case JsonValue::Kind::Integer: return std::to_string(value.integer);
    case JsonValue::Kind::Number: {
      // A stream writes six significant digits by default: 1234.5678 comes out as 1234.57.
      std::ostringstream text;
      text << value.number;
      return text.str();
    }
    case JsonValue::Kind::String: return "\"" + value.text + "\"";
    case JsonValue::Kind::Array: {
      std::string text = "[";
      for (std::size_t i = 0; i < value.items.size(); ++i) text += (i ? ", " : "") + toJson(value.items[i]);
      return text + "]";
    }
    case JsonValue::Kind::Object: {
      std::string text = "{";
      for (std::size_t i = 0; i < value.members.size(); ++i) {
        text += (i ? ", \"" : "\"") + value.members[i].first + "\": " + toJson(value.members[i].second);
      }
      return text + "}";
    }
  }
  return "";
}

// Sets number as well, as readNumber does for an integer, so a built value reads the same as a
// parsed one.
JsonValue jsonInt(std::int64_t value) {
  JsonValue json;
  json.kind = JsonValue::Kind::Integer;
  json.integer = value;
  json.number = static_cast<double>(value);
  return json;
}

// Fills in just the field of its kind, which is enough for operator==, as that compares no other.
JsonValue jsonBool(bool value) {
  JsonValue json;
  json.kind = JsonValue::Kind::Boolean;
  json.boolean = value;
  return json;
}

JsonValue jsonText(std::string_view value) {
  JsonValue json;
  json.kind = JsonValue::Kind::String;
  json.text = std::string(value);
  return json;
}

JsonValue jsonArray(std::vector<JsonValue> items) {
  JsonValue json;
  json.kind = JsonValue::Kind::Array;
  json.items = std::move(items);
  return json;
}

// Expects one JSON object a line; an empty line, a cut one or another kind of value throws, and no
// records are returned.
std::vector<TraceRecord> readTrace(const fs::path& file) {
  std::vector<TraceRecord> records;
  for (const std::string& line : readLines(file)) records.push_back(toRecord(parseJson(line)));
  return records;
}

// Gives one element a character, so positions in a row count characters and not bytes.
std::u32string utf8ToCodePoints(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length, and 0x7F >> length masks off its marker bits. For E2 96 88
    // the length is 3 and the mask 0x0F, which leaves 2; the next two bytes bring it to U+2588.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    out += code;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::vector<std::u32string> readTextDump(const fs::path& file) {
  std::vector<std::u32string> rows;
  for (const std::string& line : readLines(file)) rows.push_back(utf8ToCodePoints(line));
  return rows;
}

// Two hex digits make one byte: 071F is a row of 0x07 and 0x1F.
std::vector<std::vector<std::uint8_t>> readAttributeDump(const fs::path& file) {
  std::vector<std::vector<std::uint8_t>> rows;
  for (const std::string& line : readLines(file)) {
    if (line.size() % 2 != 0) throw std::runtime_error("odd attribute line in " + file.string());
    std::vector<std::uint8_t> row;
    for (std::size_t i = 0; i < line.size(); i += 2) {
      row.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Takes the file as it stands at that moment, so it can also be used on a trace that is still
// being written.
std::string readFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

// The program's standard error as text: Windows' C run-time writes its line ends as CR LF.
std::string readErrorOutput(const fs::path& file) {
  std::string text = readFileBytes(file);
#ifdef _WIN32
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  text = std::move(lines);
#endif
  return text;
}

}  // namespace

ReplayRun::ReplayRun(ReplayRun&& other) noexcept
    : folder_(std::move(other.folder_)),
      exitStatus_(other.exitStatus_),
      errorOutput_(std::move(other.errorOutput_)),
      keptName_(std::move(other.keptName_)) {
  // A moved-from path may still hold its text, and the old object's destructor would then remove
  // the folder that the new one owns.
  other.folder_.clear();
}

ReplayRun::~ReplayRun() {
  const char* keep = std::getenv("QUILL_SCENARIO_KEEP");
  // With an empty keptName_ the path below would be the keeping folder itself, and remove_all
  // would clear what it holds.
  if (!folder_.empty() && keep && *keep && !keptName_.empty()) {
    std::error_code ignored;
    fs::create_directories(keep, ignored);
    // A folder of this name from an earlier run of the suite has to go first, as rename fails onto
    // a folder with files in it. The error_code forms are used because a destructor must not
    // throw.
    fs::remove_all(fs::path(keep) / keptName_, ignored);
    fs::rename(folder_, fs::path(keep) / keptName_, ignored);
  }
  // After a rename that worked nothing is left at folder_ and this does nothing; after one that
  // failed, as between two file systems, it still clears up.
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

PngPicture ReplayRun::snapPicture(std::string_view name) const {
  return readPng(outDir() / (std::string(name) + ".png"));
}

// Throws if the snap was not written, as readLines then finds no file to open.
std::vector<std::u32string> ReplayRun::snapText(std::string_view name) const {
  return readTextDump(outDir() / (std::string(name) + ".txt"));
}

std::vector<std::vector<std::uint8_t>> ReplayRun::snapAttributes(std::string_view name) const {
  return readAttributeDump(outDir() / (std::string(name) + ".attr"));
}

// Relative names will do here, because the program is started in the run folder.
ReplayRun runReplay(std::string_view scriptText, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"script.txt", "--out", "out"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runReplayCommand(scriptText, command);
}

ReplayRun runReplayCommand(std::string_view scriptText, const std::vector<std::string>& arguments) {
  // Made before the other steps, so that its destructor removes the folder if one of them throws.
  ReplayRun run(makeRunFolder());
  run.keptName_ = keptFolderName(scriptText, arguments);
  writeFile(run.folder() / "script.txt", scriptText);
  std::vector<std::string> argv = {replayExecutable()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const fs::path errorFile = run.folder() / "stderr.txt";
  // Without noHang waitProgram gives a status or throws, so the optional is not empty here. The
  // error text is read after this, when the program has finished writing it.
  run.exitStatus_ = *waitProgram(startProgram(run.folder(), argv, errorFile));
  run.errorOutput_ = readErrorOutput(errorFile);
  return run;
}

ReplayRun runReplayKilledWhen(std::string_view scriptText, const std::vector<std::string>& arguments,
                              const std::function<bool(const std::filesystem::path&)>& ready) {
  ReplayRun run(makeRunFolder());
  // The suffix keeps killed runs apart from complete ones in the kept folders.
  run.keptName_ = keptFolderName(scriptText, arguments) + "-killed";
  writeFile(run.folder() / "script.txt", scriptText);
  std::vector<std::string> argv = {replayExecutable(), "script.txt", "--out", "out"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const fs::path errorFile = run.folder() / "stderr.txt";
  const Program child = startProgram(run.folder(), argv, errorFile);
  // Bounds the wait if ready stays false; steady_clock does not jump when the system's time is
  // set.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::optional<int> status;
  // Ends without a kill when the program finishes by itself, and its own status is then kept.
  while (!(status = waitProgram(child, /*noHang=*/true))) {
    if (ready(run.outDir()) || std::chrono::steady_clock::now() > deadline) {
      killProgram(child);
      // The kill does not wait for the end, so the status is collected here. If the program ended
      // between the poll and the kill, this gives the status it ended with.
      status = waitProgram(child);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.exitStatus_ = *status;
  run.errorOutput_ = readErrorOutput(errorFile);
  return run;
}

}  // namespace quill::scenario
