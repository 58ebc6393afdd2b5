// The programs' command lines: what each argument list answers with (status,
// standard output, standard error), and what quill's options set. quill runs
// here without a display: had it tried to open its window, it would say so
// and end with status 1, so the answers below are given before any window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ScenarioHarness.h"
#include "host/cli/CommandLine.h"

namespace quill::scenario {
namespace {

namespace fs = std::filesystem;

// What one run of a program left behind: its exit status and both output streams, whole. The
// status is -1 when there was no normal exit to read one from.
struct Answer {
  int status = -1;
  std::string out;
  std::string err;
};

// Single quotes keep the shell from interpreting anything inside them. A quote in the text has to
// close the quoting, stand escaped and open it again: it's becomes 'it'\''s', and an empty text
// becomes ''.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program in a fresh folder with no display, and removes the folder.
Answer run(const std::string& program, const std::vector<std::string>& arguments, fs::path* leftIn = nullptr) {
  // The process id keeps test programs running side by side apart, the counter the runs within one
  // process.
  static int runs = 0;
  const fs::path folder =
      fs::temp_directory_path() / ("quill-command-line-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
  fs::create_directories(folder);
  // The cd comes first, so relative names among the arguments, such as out, lie in the fresh
  // folder; a relative program path would be looked up there too. The empty display variables and
  // the dummy audio driver are set for the program alone.
  std::string command = "cd " + shellQuoted(folder.string()) + " && DISPLAY= WAYLAND_DISPLAY= SDL_AUDIODRIVER=dummy " +
                        shellQuoted(program);
  for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
  // Standard input is empty, so a program that reads it meets the end of file and does not wait
  // for a terminal.
  command += " >out.txt 2>err.txt </dev/null";
  const int wait = std::system(command.c_str());
  Answer answer;
  // std::system returns a wait status, from which the exit status has to be unpacked; -1 stands
  // for a shell that did not exit normally.
  answer.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  answer.out = readFileBytes(folder / "out.txt");
  answer.err = readFileBytes(folder / "err.txt");
  // With leftIn the folder is kept for the caller, who must remove it; the output has been read by
  // now either way.
  if (leftIn) {
    *leftIn = folder;
  } else {
    fs::remove_all(folder);
  }
  return answer;
}

TEST(CommandLine, EveryProgramAnswersHelpVersionAndBadArgumentsBeforeDoingAnything) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    int status;
    std::string outStart;  // what standard output starts with ("" for nothing at all)
    std::string err;       // standard error, whole ("" for nothing)
  };
  const std::string quill = QUILL_EXECUTABLE;
  const std::string replay = QUILL_REPLAY_EXECUTABLE;
  const std::string exporter = QUILL_EXPORT_EXECUTABLE;
  const std::string see = "; quill --help lists the options\n";
  // Status 0 goes with help and version, 64 with bad arguments and 1 with the missing display.
  // Some rows pin down a parsing rule: --help still answers after another option, a value may
  // follow an equals sign, and -1 after --volume is taken as its value, not as an option.
  const std::vector<Case> cases = {
      {quill, {"--help"}, 0, "usage: quill [OPTION]...\n", ""},
      {quill, {"--version"}, 0, "quill " + std::string(QUILL_VERSION_TEXT) + "\n", ""},
      {quill, {"--fullscreen", "--help"}, 0, "usage: quill", ""},
      {quill, {"--bogus"}, 64, "", "quill: unknown option \"--bogus\"" + see},
      {quill, {"-f"}, 64, "", "quill: unknown option \"-f\"" + see},
      {quill, {"--fullscreen=yes"}, 64, "", "quill: --fullscreen takes no value" + see},
      {quill, {"--window"}, 64, "", "quill: --window needs a value (WIDTHxHEIGHT)" + see},
      {quill, {"--window", "big"}, 64, "", "quill: bad --window \"big\" (WIDTHxHEIGHT, at least 320x240)" + see},
      {quill,
       {"--window", "100x100"},
       64,
       "",
       "quill: bad --window \"100x100\" (WIDTHxHEIGHT, at least 320x240)" + see},
      {quill, {"--window=640x"}, 64, "", "quill: bad --window \"640x\" (WIDTHxHEIGHT, at least 320x240)" + see},
      {quill, {"--scale", "0"}, 64, "", "quill: bad --scale \"0\" (a whole number from 1 to 16)" + see},
      {quill, {"--scale", "2.5"}, 64, "", "quill: bad --scale \"2.5\" (a whole number from 1 to 16)" + see},
      {quill,
       {"--scale", "2", "--window", "640x480"},
       64,
       "",
       "quill: --window and --scale both set the size: give one" + see},
      {quill, {"--volume", "101"}, 64, "", "quill: bad --volume \"101\" (a whole number from 0 to 100)" + see},
      {quill, {"--volume", "-1"}, 64, "", "quill: bad --volume \"-1\" (a whole number from 0 to 100)" + see},
      {quill, {"--sound", "sb16"}, 64, "", "quill: bad --sound \"sb16\" (card|speaker-slow|speaker-fast)" + see},
      {quill, {"--data", "no-such-folder"}, 64, "", "quill: bad --data \"no-such-folder\" (not a folder)" + see},
      {quill, {"extra"}, 64, "", "quill: unexpected argument \"extra\" (it takes no operands)" + see},
      // Good options get as far as the window, which there is none to open on.
      {quill, {"--scale", "2", "--volume", "0", "--sound", "card"}, 1, "", "quill: no display to open the window on"},
      {replay, {"--help"}, 0, "usage: quill-replay [OPTION]... SCRIPT\n", ""},
      {replay, {"--version"}, 0, "quill-replay " + std::string(QUILL_VERSION_TEXT) + "\n", ""},
      {replay, {"script.txt"}, 64, "", "quill-replay: no --out folder given; quill-replay --help lists the options\n"},
      {replay, {"--out", "out"}, 64, "", "quill-replay: missing SCRIPT; quill-replay --help lists the options\n"},
      {exporter, {"--help"}, 0, "usage: quill-export [OPTION]... DIR\n", ""},
      {exporter, {"--version"}, 0, "quill-export " + std::string(QUILL_VERSION_TEXT) + "\n", ""},
      {exporter,
       {"--bogus"},
       64,
       "",
       "quill-export: unknown option \"--bogus\"; quill-export --help lists the options\n"},
      {exporter, {}, 64, "", "quill-export: missing DIR; quill-export --help lists the options\n"},
      {exporter,
       {"a", "b"},
       64,
       "",
       "quill-export: unexpected argument \"b\" (it takes 1 operand, DIR); quill-export --help lists the options\n"},
  };
  for (const Case& c : cases) {
    std::string line = fs::path(c.program).filename().string();
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE(line);
    fs::path folder;
    const Answer answer = run(c.program, c.arguments, &folder);
    EXPECT_EQ(answer.status, c.status);
    // Every text starts with the empty one, so the prefix check would pass on any output; silence
    // has to be asked for outright.
    if (c.outStart.empty()) {
      EXPECT_EQ(answer.out, "");
    } else {
      EXPECT_EQ(answer.out.substr(0, c.outStart.size()), c.outStart) << answer.out;
    }
    // For the missing display only the start of the message is compared, as rfind from position 0
    // can match nowhere else; the other messages must match to the last character.
    if (c.status == 1) {
      EXPECT_EQ(answer.err.rfind(c.err, 0), 0u) << answer.err;
    } else {
      EXPECT_EQ(answer.err, c.err);
    }
    // Nothing is written anywhere: no folder named after an option, say.
    std::vector<std::string> left;
    // The two files are run's own redirections; anything else was made by the program.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name != "out.txt" && name != "err.txt") left.push_back(name);
    }
    // The message with left.front() is built only when the check fails, and then left has an
    // entry.
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    fs::remove_all(folder);
  }
}

TEST(CommandLine, TheHelpOfEachProgramNamesEveryOption) {
  // The options looked for in this loop are shared by quill and quill-replay; those for the window
  // and the volume are asked of quill alone below.
  for (const std::string& program : {std::string(QUILL_EXECUTABLE), std::string(QUILL_REPLAY_EXECUTABLE)}) {
    const Answer answer = run(program, {"--help"});
    for (const char* option : {"--data DIR", "--sound card|speaker-slow|speaker-fast", "--help", "--version"}) {
      EXPECT_NE(answer.out.find(option), std::string::npos) << program << " --help lacks " << option;
    }
  }
  const Answer quill = run(QUILL_EXECUTABLE, {"--help"});
  for (const char* option : {"--fullscreen", "--window WIDTHxHEIGHT", "--scale N", "--volume 0..100", "--mute"}) {
    EXPECT_NE(quill.out.find(option), std::string::npos) << "quill --help lacks " << option;
  }
}

// Calls the parser directly, so no program starts and no window is needed.
TEST(CommandLine, QuillsOptionsSetTheWindowTheLevelAndTheAnswers) {
  struct Case {
    std::vector<std::string> arguments;
    WindowSize window;
    bool fullScreen;
    int volume;
    std::optional<SoundAnswer> sound;
  };
  // The first row gives the defaults. --scale multiplies 320x240, so 4 gives 1280x960, and the
  // default 960x720 equals a scale of 3. --mute brings a volume of 40 down to 0, and of two
  // --sound options the later one counts.
  const std::vector<Case> cases = {
      {{}, {960, 720}, false, 100, std::nullopt},
      {{"--scale", "1"}, {320, 240}, false, 100, std::nullopt},
      {{"--scale=4", "--fullscreen"}, {1280, 960}, true, 100, std::nullopt},
      {{"--window", "800x600"}, {800, 600}, false, 100, std::nullopt},
      {{"--volume", "40"}, {960, 720}, false, 40, std::nullopt},
      {{"--volume", "40", "--mute"}, {960, 720}, false, 0, std::nullopt},
      {{"--sound", "card"}, {960, 720}, false, 100, SoundAnswer::Card},
      {{"--sound", "speaker-slow", "--sound", "speaker-fast"}, {960, 720}, false, 100, SoundAnswer::SpeakerFast},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    const auto parsed = parseQuillOptions(c.arguments);
    // Reading the Exit out of a good parse would throw, but the message is built only when the
    // check fails.
    ASSERT_TRUE(std::holds_alternative<QuillOptions>(parsed)) << std::get<Exit>(parsed).err;
    const QuillOptions& options = std::get<QuillOptions>(parsed);
    EXPECT_EQ(options.window, c.window);
    EXPECT_EQ(options.fullScreen, c.fullScreen);
    EXPECT_EQ(options.volumePercent, c.volume);
    EXPECT_EQ(options.sound, c.sound);
  }
}

TEST(CommandLine, EachSoundAnswerTypesItsKeysOnceEach) {
  // Drains the typing until nextKey comes back empty, then asks once more: it has to stay empty
  // and not start over.
  const auto keysOf = [](std::optional<SoundAnswer> answer) {
    AnswerTyping typing(answer);
    std::vector<int> keys;
    while (const std::optional<PcKey> key = typing.nextKey()) keys.push_back(key->scanCode);
    EXPECT_TRUE(typing.finished());
    EXPECT_FALSE(typing.nextKey());
    return keys;
  };
  // The two speaker answers share their first two codes and differ in the third, 0x1E for slow and
  // 0x30 for fast. Without an answer no key comes at all, and the typing still has to report that
  // it is finished.
  EXPECT_EQ(keysOf(SoundAnswer::Card), (std::vector<int>{0x31, 0x1C}));
  EXPECT_EQ(keysOf(SoundAnswer::SpeakerSlow), (std::vector<int>{0x15, 0x1C, 0x1E, 0x1C}));
  EXPECT_EQ(keysOf(SoundAnswer::SpeakerFast), (std::vector<int>{0x15, 0x1C, 0x30, 0x1C}));
  EXPECT_EQ(keysOf(std::nullopt), std::vector<int>{});
}

}  // namespace
}  // namespace quill::scenario
