// The headless runner itself: its exit statuses, its options and the
// sameness of its output from run to run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ScenarioHarness.h"

namespace quill::scenario {
namespace {

namespace fs = std::filesystem;

// Two good lines, so that a bad third line has to be counted right.
constexpr std::string_view kGoodStart = "0 mouse 10 10   # fine\n\n";

// A case may hold two lines, the bad one last. messagePart is a piece of the expected error text,
// not the whole of it.
struct BadLine {
  const char* line;
  const char* messagePart;
};

TEST(ReplayRunner, BadScriptLineExits64WithItsLineNumber) {
  // The tab and the bell are real control characters in the script. The tab splits words as a
  // space does, so snap gets two names; for the bell the message must show the four characters
  // \x07 and not the byte itself.
  const BadLine cases[] = {
      {"100 jump", "unknown command"},
      {"soon key a", "bad time"},
      {"100 key a\n50 key b", "before the previous line"},
      {"100 key nosuchkey", "unknown key name"},
      {"100 mouse 400 20", "bad mouse position"},
      {"100 mouse 10", "mouse takes x and y"},
      {"100 snap ../outside", "bad snap name"},
      {"100 snap", "snap takes one name"},
      {"100 snap tab\there", "snap takes one name"},
      {"100 snap bell\x07", "bad snap name \"bell\\x07\""},
      {"100 snap a\\b", "bad snap name"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string script = std::string(kGoodStart) + c.line + "\n";
    const int lineNumber = std::string(c.line).find('\n') == std::string::npos ? 3 : 4;
    const ReplayRun run = runReplay(script);
    EXPECT_EQ(run.exitStatus(), 64);
    EXPECT_NE(run.errorOutput().find("script.txt:" + std::to_string(lineNumber) + ":"), std::string::npos)
        << run.errorOutput();
    EXPECT_NE(run.errorOutput().find(c.messagePart), std::string::npos) << run.errorOutput();
    // A run that had begun would have left a trace here. In the case of two lines the first is
    // good and still nothing may run, so the whole script is checked beforehand.
    EXPECT_FALSE(fs::exists(run.outDir() / "trace.jsonl"));
  }
}

// Goes through runReplayCommand, since runReplay puts script.txt and --out in front and could not
// try the cases that lack them.
TEST(ReplayRunner, BadOptionsExit64) {
  // The script written to the run folder is good in each case, so a 64 has to come from the
  // arguments. Relative names count from that fresh folder, where missing.txt and no-such-folder
  // do not exist.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"script.txt"},
      {"--out", "out"},
      {"script.txt", "--out"},
      {"script.txt", "--out", "out", "--until", "soon"},
      {"script.txt", "--out", "out", "--fast"},
      {"script.txt", "other.txt", "--out", "out"},
      {"missing.txt", "--out", "out"},
      {"script.txt", "--out", "out", "--data", "no-such-folder"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    std::string line;
    for (const std::string& arg : arguments) line += arg + " ";
    SCOPED_TRACE(line);
    const ReplayRun run = runReplayCommand("0 snap a\n", arguments);
    EXPECT_EQ(run.exitStatus(), 64);
    EXPECT_NE(run.errorOutput().find("quill-replay: "), std::string::npos) << run.errorOutput();
  }
}

TEST(ReplayRunner, ScriptsThatCannotBeReadOrAreTooLargeExit64) {
  // One #, 16,777,214 letters and a newline make 16,777,216 bytes, a single comment line. The
  // limit is inclusive: this size runs until --until stops it with 124, and one byte more gives
  // 64.
  const std::string largest = "#" + std::string((16u << 20) - 2, 'x') + "\n";  // 16 MiB exactly
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> arguments;
    int status;
    const char* messagePart;
  };
  // An empty messagePart is found at position 0 of whatever was printed, so the accepted script is
  // checked by its status alone.
  const Case cases[] = {
      {"16 MiB", largest, {"script.txt", "--out", "out", "--until", "100"}, 124, ""},
      {"a byte over 16 MiB", largest + "#", {"script.txt", "--out", "out", "--until", "100"}, 64, "larger than 16 MiB"},
#ifndef _WIN32
      {"an endless device", "", {"/dev/zero", "--out", "out"}, 64, "not a regular file"},
#endif
      {"a folder", "", {".", "--out", "out"}, 64, "cannot read script \".\": not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReplayRun run = runReplayCommand(c.script, c.arguments);
    EXPECT_EQ(run.exitStatus(), c.status) << run.errorOutput();
    EXPECT_NE(run.errorOutput().find(c.messagePart), std::string::npos) << run.errorOutput();
  }
}

#ifndef _WIN32
// A FIFO as the script is refused before it is opened: an open would wait for a writer.
TEST(ReplayRunner, AFifoAsTheScriptIsRefusedWithoutWaiting) {
  // The process id keeps test processes that run side by side apart. A full path is needed because
  // the program starts in a run folder of its own.
  const fs::path fifo = fs::temp_directory_path() / ("quill-script-fifo-" + std::to_string(::getpid()));
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should the program open the FIFO, this call would not return, as runReplayCommand waits
  // without a deadline.
  const ReplayRun run = runReplayCommand("", {fifo.string(), "--out", "out"});
  fs::remove(fifo);
  EXPECT_EQ(run.exitStatus(), 64) << run.errorOutput();
  EXPECT_NE(run.errorOutput().find("not a regular file"), std::string::npos) << run.errorOutput();
}
#endif

// An output folder that cannot be made, or a trace that cannot be written in it, ends the run
// before it starts with 74, as any output that cannot be written.
TEST(ReplayRunner, AnOutputFolderOrTraceThatCannotBeMadeExits74) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* messagePart;
  };
  const fs::path taken = fs::temp_directory_path() / ("quill-out-taken-" + std::to_string(::getpid()));
  // A folder stands where the trace file should go: the output folder itself can be used, but
  // trace.jsonl cannot be opened for writing.
  fs::create_directories(taken / "trace.jsonl");
  // script.txt is a regular file, so no folder can be made below it. The second path lies outside
  // the run folder, which is why the test removes it itself at the end.
  const Case cases[] = {
      {"a folder under a file", {"script.txt", "--out", "script.txt/out"}, "cannot make the output folder"},
      {"a trace where a folder is", {"script.txt", "--out", taken.string()}, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReplayRun run = runReplayCommand("0 snap a\n", c.arguments);
    EXPECT_EQ(run.exitStatus(), 74) << run.errorOutput();
    EXPECT_NE(run.errorOutput().find(c.messagePart), std::string::npos) << run.errorOutput();
  }
  fs::remove_all(taken);
}

TEST(ReplayRunner, MessagesQuoteAtMost60CharactersOfTheOffendingText) {
  // The escape sequence comes last, far past the 60 characters that get quoted. The cut for
  // Windows takes the tail, so the sequence stays in.
  const std::string junk = std::string(100'000, 'j') + "\x1B[2J";
#ifdef _WIN32
  // A Windows command line holds at most 32767 characters, the program's path and the other
  // arguments included.
  const std::string junkArgument = junk.substr(junk.size() - 20'000);
#else
  const std::string& junkArgument = junk;
#endif
  // The junk is tried as an option's value, as an option's name and as the script's path. In the
  // last an escape character also leads, inside the quoted part, so there it must be replaced and
  // not just cut off.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"script.txt", "--out", "out", "--until", junkArgument},
        std::vector<std::string>{"script.txt", "--out", "out", "--" + junkArgument},
        std::vector<std::string>{"\x1B[2J" + junkArgument, "--out", "out"}}) {
    const ReplayRun run = runReplayCommand("100 " + junk + "\n", arguments);
    EXPECT_EQ(run.exitStatus(), 64);
    const std::string& message = run.errorOutput();
    EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
    EXPECT_EQ(message.find('\x1B'), std::string::npos) << message.substr(0, 400);
    EXPECT_NE(message.find("\"..."), std::string::npos) << message.substr(0, 400);
  }
  // The arguments are good this time, so the script's own line is refused. The newline in the
  // expected text shows that nothing follows the dots.
  const ReplayRun run = runReplay("100 " + junk + "\n");
  EXPECT_EQ(run.exitStatus(), 64);
  EXPECT_NE(run.errorOutput().find("script.txt:1: unknown command \"" + std::string(60, 'j') + "\"...\n"),
            std::string::npos)
      << run.errorOutput().substr(0, 400);
}

TEST(ReplayRunner, ACrOnlyScriptIsReadLineByLine) {
  // If CR did not end a line, the whole text would be one comment from the # on and neither
  // picture would be written.
  const ReplayRun run = runReplay("# made on an old machine\r100 snap first\r200 snap second\r", {"--until", "300"});
  EXPECT_EQ(run.exitStatus(), 124) << run.errorOutput();
  EXPECT_TRUE(fs::exists(run.outDir() / "first.png"));
  EXPECT_TRUE(fs::exists(run.outDir() / "second.png"));
}

// 86,400,000 ms is 24 hours. That time itself needs no --until, but a thousandth of a millisecond
// more does, and the limit given must reach the time: 86400000 does not cover 86400001, while
// 86400001 does. An accepted script ends with 255 through its break.
TEST(ReplayRunner, ATimePastADayNeedsAnUntilThatLong) {
  struct Case {
    const char* script;
    std::vector<std::string> until;
    int status;
  };
  // The break ends the program at once; the snap then waits for nothing.
  const Case cases[] = {
      {"100 break\n86400000 snap day\n", {}, 255},
      {"100 break\n86400000.001 snap day\n", {}, 64},
      {"100 break\n86400001 snap day\n", {"--until", "86400000"}, 64},
      {"100 break\n86400001 snap day\n", {"--until", "86400001"}, 255},
      {"100 break\n999999999999 snap years\n", {"--until", "5000"}, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ReplayRun run = runReplay(c.script, c.until);
    EXPECT_EQ(run.exitStatus(), c.status) << run.errorOutput();
    if (c.status == 64) {
      EXPECT_NE(run.errorOutput().find("script.txt:2: a time past 24 hours"), std::string::npos) << run.errorOutput();
    }
  }
}

TEST(ReplayRunner, AKilledRunLeavesATraceOfWholeLines) {
  // Into the menu, where the run would go on for a day of virtual time; killed
  // as soon as the trace shows the music started.
  const std::string script = "7000 key n\n7050 key Enter\n";
  // The program writes the trace while this reads it. The file may not exist yet, when
  // readFileBytes would throw, or may end in the middle of a record, so this searches the raw
  // bytes and parses nothing.
  const ReplayRun run = runReplayKilledWhen(script, {"--until", "86400000"}, [](const fs::path& out) {
    const fs::path file = out / "trace.jsonl";
    return fs::exists(file) && readFileBytes(file).find("\"driverPlay\"") != std::string::npos;
  });
  // The harness also kills a run after a minute of waiting, with the same 137. The search for
  // driverPlay at the end tells the two apart.
  EXPECT_EQ(run.exitStatus(), 128 + 9) << run.errorOutput();
  const std::string text = readFileBytes(run.outDir() / "trace.jsonl");
  ASSERT_FALSE(text.empty());
  // Checked apart from the parsing below, as reading by lines also accepts a last line without its
  // newline.
  EXPECT_EQ(text.back(), '\n');
  const std::vector<TraceRecord> trace = run.trace();  // throws on a line that is not whole JSON
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const TraceRecord& r) { return r.op == "driverPlay"; }));
}

TEST(ReplayRunner, TimeLimitExits124AndTheAudioLastsUntilIt) {
  const ReplayRun run = runReplay("", {"--until", "2000", "--wav", "out.wav"});
  EXPECT_EQ(run.exitStatus(), 124);
  const std::vector<TraceRecord> trace = run.trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().op, "exit");
  EXPECT_EQ(trace.back().status, 124);
  for (const TraceRecord& record : trace) {
    if (record.timeMs) {
      EXPECT_LE(*record.timeMs, 2000.0) << record.op;
    }
  }
  // Samples 0 .. floor(2 s x 44100) - 1, four bytes each, after the 44-byte header.
  const std::string wav = readFileBytes(run.folder() / "out.wav");
  // 88,200 samples are 2 s at 44,100 a second: 352,800 bytes of sound in a file of 352,844.
  EXPECT_EQ(wav.size(), 44u + 88'200u * 4);
}

TEST(ReplayRunner, SnapsPastTheTimeLimitAreNotWrittenAndAreNamed) {
  // Both when the limit stops the run and when the program ends before it
  // (the break is taken at the first welcome line, about 4 s in).
  for (const std::string& ending : {std::string(), std::string("1500 break\n")}) {
    SCOPED_TRACE(ending);
    // The limit is inclusive: atLimit falls on 5000 exactly and is written, while late and later
    // fall past it. The break goes between 1000 and 5000 because times in a script may not go
    // backwards.
    const ReplayRun run = runReplay(
        "1000 snap inside\n" + ending + "5000 snap atLimit\n5500 snap late\n6000 snap later\n", {"--until", "5000"});
    EXPECT_EQ(run.exitStatus(), ending.empty() ? 124 : 255) << run.errorOutput();
    for (const char* written : {"inside.png", "atLimit.png"}) {
      EXPECT_TRUE(fs::exists(run.outDir() / written)) << written;
    }
    for (const char* skipped : {"late", "later"}) {
      EXPECT_FALSE(fs::exists(run.outDir() / (std::string(skipped) + ".png"))) << skipped;
    }
    EXPECT_NE(run.errorOutput().find("not written: late later"), std::string::npos) << run.errorOutput();
  }
}

TEST(ReplayRunner, DefaultTimeLimitIsAMinuteAfterTheLastLine) {
  // The magazine never ends by itself while nobody answers it.
  const ReplayRun run = runReplay("100 snap a\n", {"--wav", "out.wav"});
  EXPECT_EQ(run.exitStatus(), 124);
  const std::string wav = readFileBytes(run.folder() / "out.wav");
  EXPECT_EQ(wav.size(), 44u + 2'650'410u * 4);  // 60.1 s x 44100
}

TEST(ReplayRunner, BreakAndCloseEndTheRunAsCtrlBreak) {
  // Noted during the title's pause, acted on at the next console write. The
  // snap after the end still shows the last screen; the key after it is dropped.
  for (const char* command : {"break", "close"}) {
    SCOPED_TRACE(command);
    const ReplayRun run = runReplay(std::string("2000 ") + command + "\n9000 snap after\n9500 key a\n");
    EXPECT_EQ(run.exitStatus(), 255) << run.errorOutput();
    const std::vector<TraceRecord> trace = run.trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().status, 255);
    // Read from the text dump that the snap leaves beside its picture; at() throws if the dump has
    // no rows.
    EXPECT_EQ(run.snapText("after").at(0).substr(0, 2), U"^C");
  }
}

TEST(ReplayRunner, TheCallThatTakesABreakIsTracedWithItThenTheWholeShutdown) {
  // A break is taken by a console write during the title, by the dialogue's
  // line input, or by the menu's key read; once the music plays, the end
  // stops, closes and frees the driver as the other ends do.
  const std::vector<std::string> kNoDriver = {"endProgram", "exit"};
  const std::vector<std::string> kDriverShutdown = {"endProgram", "driverStop", "driverClose",
                                                    "driverFree", "freeBlock",  "exit"};
  struct Case {
    std::string script;
    std::string takenBy;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"2000 break\n", "writeLine", kNoDriver},
      {"7000 close\n", "readChar", kNoDriver},
      {"7000 key n\n7050 key Enter\n9000 break\n", "readKeyCode", kDriverShutdown},
      {"7000 key n\n7050 key Enter\n9000 close\n", "readKeyCode", kDriverShutdown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const ReplayRun run = runReplay(c.script);
    EXPECT_EQ(run.exitStatus(), 255) << run.errorOutput();
    const std::vector<TraceRecord> trace = run.trace();
    // The first record with the outcome "break" is the call that took it. That call gave nothing
    // back, so its record must have no result.
    const auto taken = std::find_if(trace.begin(), trace.end(), [](const TraceRecord& record) {
      const JsonValue* outcome = record.json.find("outcome");
      return outcome != nullptr && outcome->text == "break";
    });
    ASSERT_NE(taken, trace.end());
    EXPECT_EQ(taken->op, c.takenBy);
    EXPECT_FALSE(taken->result.has_value());
    std::vector<std::string> after;
    // Takes the whole tail of the trace, so an extra or missing call fails the test as well as a
    // wrong order.
    for (auto it = taken + 1; it != trace.end(); ++it) after.push_back(it->op);
    EXPECT_EQ(after, c.after);
  }
}

TEST(ReplayRunner, NoTraceWritesNoTrace) {
  // This run shows first that these arguments do leave a trace. The run without one must then
  // match it in status and picture, so tracing changes nothing on the screen.
  const ReplayRun traced = runReplay("100 snap a\n", {"--until", "1000"});
  EXPECT_TRUE(fs::exists(traced.outDir() / "trace.jsonl"));
  const ReplayRun untraced = runReplay("100 snap a\n", {"--until", "1000", "--no-trace"});
  EXPECT_EQ(untraced.exitStatus(), traced.exitStatus());
  EXPECT_TRUE(fs::exists(untraced.outDir() / "a.png"));
  EXPECT_FALSE(fs::exists(untraced.outDir() / "trace.jsonl"));
  EXPECT_EQ(readFileBytes(untraced.outDir() / "a.png"), readFileBytes(traced.outDir() / "a.png"));
}

// Gives bare names, so that the folders of two runs can be compared; the set removes the
// directory's own order, which is unspecified.
std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(ReplayRunner, SameScriptSameBytes) {
  constexpr std::string_view kScript =
      "0 snap dos\n"
      "300 snap fading\n"
      "700.25 key a\n"
      "800 keydown down\n"
      "1500 mouse 100.5 50\n"
      "2000 keyup down\n"
      "2600 snap dark\n"
      "9000 snap welcome\n";
  const std::vector<std::string> arguments = {"--wav", "audio.wav", "--until", "10000"};
  const ReplayRun first = runReplay(kScript, arguments);
  const ReplayRun second = runReplay(kScript, arguments);
  EXPECT_EQ(first.exitStatus(), second.exitStatus());
  // The names are compared first, since the loop below goes over the first run's files and would
  // miss one that just the second run has.
  const std::set<std::string> files = filesIn(first.outDir());
  EXPECT_EQ(files, filesIn(second.outDir()));
  for (const char* expected : {"trace.jsonl", "dos.png", "fading.png", "dark.png", "welcome.png"}) {
    EXPECT_EQ(files.count(expected), 1u) << expected;
  }
  for (const std::string& name : files) {
    EXPECT_EQ(readFileBytes(first.outDir() / name), readFileBytes(second.outDir() / name)) << name;
  }
  // The sound file lies in the run folder and not in the output folder, so the loop above does not
  // reach it. More than 44 bytes means that samples follow the header.
  const std::string wav = readFileBytes(first.folder() / "audio.wav");
  EXPECT_GT(wav.size(), 44u);
  EXPECT_EQ(wav, readFileBytes(second.folder() / "audio.wav"));
}

}  // namespace
}  // namespace quill::scenario
