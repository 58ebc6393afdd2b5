// The sound set-up dialogue and the start of the music, on the virtual host:
// which driver calls each answer leads to, the module missing, the data file
// missing or broken, the volume ramp, and the sound that comes out.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "ScenarioHarness.h"
#include "driver/ImageFormat.h"

namespace quill::scenario {
namespace {

// The welcome ends about 6.1 s in; keys typed earlier wait in the buffer.
constexpr const char* kAfterWelcome = "7000";

// Keeps the calls whose op begins with "driver", each with its arguments as JSON, for example
// `driverSetup 4 75 1 7 220`. The two exclusions compare whole names, so driverLoadModule stays
// in, while the many volume steps of the ramp stay out.
std::vector<std::string> driverCalls(const std::vector<TraceRecord>& trace) {
  std::vector<std::string> calls;
  for (const TraceRecord& record : trace) {
    if (record.op.rfind("driver", 0) == 0 && record.op != "driverLoad" && record.op != "driverSetVolume") {
      std::string call = record.op;
      for (const JsonValue& arg : record.args) call += " " + toJson(arg);
      calls.push_back(call);
    }
  }
  return calls;
}

// Script lines typing `keys` (space-separated key names) from the given time.
std::string typed(const std::string& keys, int startMs = 7000) {
  // Keys are 50 ms apart: "n Enter" becomes `7000 key n` and `7050 key Enter`. Names must be
  // separated by exactly one space, since a second one would produce a line without a key.
  std::string script;
  int at = startMs;
  std::size_t from = 0;
  while (from < keys.size()) {
    std::size_t to = keys.find(' ', from);
    if (to == std::string::npos) to = keys.size();
    script += std::to_string(at) + " key " + keys.substr(from, to - from) + "\n";
    at += 50;
    // After the last name this is keys.size() + 1, which ends the loop.
    from = to + 1;
  }
  return script;
}

// Tests only read from this folder. Whatever they damage or leave out is done in a folder of their
// own, so one test cannot spoil the data of the next.
std::filesystem::path builtDataFolder() { return std::filesystem::path(QUILL_DATA_DIR); }

// Every case types its answers from 7 s on and is stopped by a break at 9.9 s, which ends the
// program with status 255. The cases differ only in the calls before driverInit and in whether the
// speed question is printed; what follows is the same for all of them.
TEST(SoundSetup, EachAnswerLeadsToItsDriverCalls) {
  const std::string init = "driverInit";
  const std::string load = "driverLoadModule \"Music.mod\"";
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> setup;  // the calls before driverInit
    bool speedLines;
  };
  // The labels name the character the program gets, and the case is reversed against the key:
  // plain y stands for Y and shift+y for y. Only the former leads on to the speed question.
  const std::vector<Case> cases = {
      {"Y then A", "y Enter a Enter", {"driverSetup 4 75 1 7 220"}, true},
      {"Y then B", "y Enter b Enter", {"driverSetup 4 59 1 7 220"}, true},
      {"Y then another answer", "y Enter d Enter", {}, true},
      {"Y then a lower-case a", "y Enter shift+a Enter", {}, true},
      {"Y with more on the line", "y e s Enter a Enter", {"driverSetup 4 75 1 7 220"}, true},
      {"y", "shift+y Enter", {}, false},
      {"N", "n Enter", {"driverNoSpeaker"}, false},
      {"n", "shift+n Enter", {"driverNoSpeaker"}, false},
      {"unaccepted lines first", "x Enter Space y Enter n Enter", {"driverNoSpeaker"}, false},
      {"an empty line swallows the next", "Enter y Enter n Enter", {"driverNoSpeaker"}, false},
  };
  for (const Case& c : cases) {
    const ReplayRun run = runReplay(typed(c.keys) + "9800 snap ramp\n9900 break\n");
    EXPECT_EQ(run.exitStatus(), 255) << c.what << run.errorOutput();
    const std::vector<TraceRecord> trace = run.trace();
    std::vector<std::string> expected = c.setup;
    // Appended to every case in this order, so the comparison also proves that the break stops,
    // closes and frees the driver.
    for (const std::string& call : {init, load, std::string("driverPlay"), std::string("driverStop"),
                                    std::string("driverClose"), std::string("driverFree")}) {
      expected.push_back(call);
    }
    std::vector<std::string> calls = driverCalls(trace);
    // driverLoadModule's result follows its name in the trace; compare the call alone.
    EXPECT_EQ(calls, expected) << c.what;
    // The first line of the speed question stands for the whole of it. It must be there for the Y
    // answers and absent for the others.
    bool sawSpeedLine = false;
    for (const TraceRecord& record : trace) {
      if (record.op == "writeLine" && !record.args.empty() && record.args[0].text == "A. Slow Computer (286)") {
        sawSpeedLine = true;
      }
    }
    EXPECT_EQ(sawSpeedLine, c.speedLines) << c.what;
  }
}

TEST(SoundSetup, TheMusicStartsInMode13hAndTheVolumeRampsUp) {
  const ReplayRun run = runReplay(typed("n Enter") + "9900 break\n");
  ASSERT_EQ(run.exitStatus(), 255) << run.errorOutput();
  const std::vector<TraceRecord> trace = run.trace();
  std::size_t play = trace.size();
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].op == "driverPlay") play = i;
  }
  ASSERT_LT(play, trace.size());
  // Before it: the empty line, "Playing. . ." cleared at once, mode 13h.
  std::vector<std::string> before;
  for (std::size_t i = play - 5; i <= play; ++i)
    before.push_back(trace[i].op + " " + (trace[i].args.empty() ? "" : toJson(trace[i].args[0])));
  EXPECT_EQ(before,
            (std::vector<std::string>{"driverLoadModule \"Music.mod\"", "writeLine \"\"", "writeText \"Playing. . .\"",
                                      "clearConsole ", "setVideoMode 19", "driverPlay "}))
      << toJson(trace[play - 5].json);
  std::vector<std::int64_t> volumes;
  for (std::size_t i = play + 1; i < trace.size() && volumes.size() < 70; ++i) {
    if (trace[i].op == "driverSetVolume") {
      volumes.push_back(trace[i].args[0].integer);
      ASSERT_EQ(trace[i + 1].op, "delayMs");
      EXPECT_EQ(trace[i + 1].args[0].integer, 15);
    }
  }
  ASSERT_EQ(volumes.size(), 65u);
  for (std::size_t v = 0; v < volumes.size(); ++v) EXPECT_EQ(volumes[v], static_cast<std::int64_t>(v));
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process's id in the name: other runs of the suite may share the machine's temp folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("quill-data-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void copy(const char* name) { std::filesystem::copy_file(builtDataFolder() / name, folder_ / name); }
  std::filesystem::path folder_;
};

TEST_F(DataFolder, AMissingModuleEndsWithModuleNotFoundAndNoFurtherDriverCall) {
  copy("QUILLDAT.DAT");
  // The break is not needed here: without the module the program ends by itself, with status 0.
  const ReplayRun run = runReplay(typed("n Enter") + "9000 snap end\n", {"--data", folder_.string()});
  EXPECT_EQ(run.exitStatus(), 0) << run.errorOutput();
  const std::vector<std::string> calls = driverCalls(run.trace());
  EXPECT_EQ(calls, (std::vector<std::string>{"driverNoSpeaker", "driverInit", "driverLoadModule \"Music.mod\""}));
  bool found = false;
  // Compares only the start of each row, so whatever fills the rest of the line does not matter.
  for (const std::u32string& row : run.snapText("end")) found |= row.rfind(U"Module Not Found", 0) == 0;
  EXPECT_TRUE(found);
}

TEST_F(DataFolder, AMissingDataFileStopsBeforeAnythingIsShown) {
  copy("Music.mod");
  const ReplayRun run = runReplay("100 snap end\n", {"--data", folder_.string()});
  EXPECT_EQ(run.exitStatus(), 2) << run.errorOutput();
  // No fadePalette in the trace is the sign that no picture was brought up before the error.
  for (const TraceRecord& record : run.trace()) EXPECT_NE(record.op, "fadePalette");
  bool found = false;
  for (const std::u32string& row : run.snapText("end")) found |= row.rfind(U"Runtime error 002 at ", 0) == 0;
  EXPECT_TRUE(found);
}

// Every length short of the whole file: under the 14 bytes of its header the loader's read
// fails ("Runtime error 100"); from there on the image check refuses it (209). Nothing runs.
TEST_F(DataFolder, ATruncatedDataFileIsNeverRunAtAnyLength) {
  copy("Music.mod");
  const std::string whole = readFileBytes(builtDataFolder() / "QUILLDAT.DAT");
  ASSERT_GT(whole.size(), 14u);
  for (std::size_t keep = 0; keep < whole.size(); ++keep) {
    std::ofstream(folder_ / "QUILLDAT.DAT", std::ios::binary | std::ios::trunc) << whole.substr(0, keep);
    const ReplayRun run = runReplay("100 snap end\n", {"--data", folder_.string()});
    const int status = keep < 14 ? 100 : 209;
    EXPECT_EQ(run.exitStatus(), status) << keep << " bytes";
    EXPECT_EQ(driverCalls(run.trace()), std::vector<std::string>{}) << keep << " bytes";
    bool found = false;
    const std::string error = "Runtime error " + std::to_string(status) + " at ";
    for (const std::u32string& row : run.snapText("end")) found |= row.rfind(utf8ToCodePoints(error), 0) == 0;
    EXPECT_TRUE(found) << keep << " bytes";
  }
}

// The module that once crashed libxmp inside its first render (an "invert loop" on a sample
// without data): the music plays (silence: its one sample is empty), and Esc in the menu ends
// the magazine as ever.
TEST_F(DataFolder, TheModuleThatOnceCrashedThePlayerPlaysToTheFarewell) {
  copy("QUILLDAT.DAT");
  std::filesystem::copy_file(std::filesystem::path(QUILL_MODULE_FIXTURES) / "crash-2108.mod", folder_ / "Music.mod");
  const ReplayRun run = runReplay(typed("n Enter") + "9000 snap menu\n9500 key Esc\n", {"--data", folder_.string()});
  EXPECT_EQ(run.exitStatus(), 0) << run.errorOutput();
  EXPECT_EQ(run.errorOutput(), "");
  const std::vector<std::string> calls = driverCalls(run.trace());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "driverPlay"), calls.end());
  EXPECT_TRUE(std::filesystem::exists(run.outDir() / "menu.png"));
}

// A FIFO never makes the run wait, and a link leading out of the folder is
// not followed: the data file stops the run with its DOS error, the module is
// not found.
TEST_F(DataFolder, AFifoOrALinkOutOfTheFolderIsRefusedWithoutWaiting) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and symbolic links are Linux's";
#else
  const std::filesystem::path outside = folder_.string() + "-outside";
  std::filesystem::create_directories(outside);
  std::filesystem::copy_file(builtDataFolder() / "QUILLDAT.DAT", outside / "QUILLDAT.DAT");
  std::filesystem::copy_file(builtDataFolder() / "Music.mod", outside / "Music.mod");
  enum class Kind { Fifo, LinkOut };
  struct Case {
    const char* special;  // the file made special; the other is copied
    Kind kind;
    int status;
  };
  for (const Case c : {Case{"QUILLDAT.DAT", Kind::Fifo, 5}, Case{"QUILLDAT.DAT", Kind::LinkOut, 2},
                       Case{"Music.mod", Kind::Fifo, 0}, Case{"Music.mod", Kind::LinkOut, 0}}) {
    const std::string what = std::string(c.special) + (c.kind == Kind::Fifo ? " as a FIFO" : " linked out");
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    for (const char* name : {"QUILLDAT.DAT", "Music.mod"}) {
      if (std::string_view(name) != c.special) copy(name);
    }
    const std::filesystem::path special = folder_ / c.special;
    if (c.kind == Kind::Fifo) {
      ASSERT_EQ(mkfifo(special.c_str(), 0644), 0) << what;
    } else {
      std::filesystem::create_symlink(outside / c.special, special);
    }
    const ReplayRun run = runReplay(typed("n Enter") + "9000 snap end\n", {"--data", folder_.string()});
    EXPECT_EQ(run.exitStatus(), c.status) << what << run.errorOutput();
    if (c.status != 0) {
      EXPECT_EQ(driverCalls(run.trace()), std::vector<std::string>{}) << what;
      continue;
    }
    bool found = false;
    for (const std::u32string& row : run.snapText("end")) found |= row.rfind(U"Module Not Found", 0) == 0;
    EXPECT_TRUE(found) << what;
  }
  std::filesystem::remove_all(outside);
#endif
}

// How a run on a damaged data file ended: refused with the invalid-image
// error before anything was shown, or playing the music; anything else
// (the music refused with "Module Not Found") is a fault.
enum class DamagedEnd { Refused, Played, Other };

DamagedEnd runOnDataFile(const std::filesystem::path& folder, const std::string& dataFile, std::string& detail) {
  std::ofstream(folder / "QUILLDAT.DAT", std::ios::binary | std::ios::trunc) << dataFile;
  const ReplayRun run = runReplay(typed("n Enter") + "9000 snap end\n9100 break\n", {"--data", folder.string()});
  const std::vector<TraceRecord> trace = run.trace();
  const std::vector<std::string> calls = driverCalls(trace);
  const bool shown =
      std::any_of(trace.begin(), trace.end(), [](const TraceRecord& r) { return r.op == "fadePalette"; });
  detail = "status " + std::to_string(run.exitStatus()) + run.errorOutput();
  if (run.exitStatus() == 209 && calls.empty() && !shown) return DamagedEnd::Refused;
  const bool played = std::find(calls.begin(), calls.end(), "driverPlay") != calls.end();
  bool notFound = false;  // the text is snapped only while the screen is in text mode
  if (std::filesystem::exists(run.outDir() / "end.txt")) {
    for (const std::u32string& row : run.snapText("end")) notFound |= row.rfind(U"Module Not Found", 0) == 0;
  }
  return run.exitStatus() == 255 && played && !notFound ? DamagedEnd::Played : DamagedEnd::Other;
}

// The data file with one word of the plain image replaced, scrambled as packed.
std::string withPlainWord(std::string file, std::size_t imageOffset, std::uint16_t value) {
  namespace image = driver_image;
  // The scrambling depends on the word's index and on the number of words, so the count has to
  // cover the whole image after the header, capped at the largest image size. The file must be
  // longer than its header and imageOffset must be even.
  const auto words = static_cast<std::uint32_t>(std::min(file.size() - image::kHeaderBytes, image::kMaxImageBytes) / 2);
  const std::uint16_t stored = image::scrambleWord(value, static_cast<std::uint32_t>(imageOffset / 2), words);
  // The low byte goes first, as words are stored in the image. file is a copy, so the caller's
  // string stays as it was.
  file[image::kHeaderBytes + imageOffset] = static_cast<char>(stored & 0xFF);
  file[image::kHeaderBytes + imageOffset + 1] = static_cast<char>(stored >> 8);
  return file;
}

TEST_F(DataFolder, ADriverImageWithASettingOutOfRangeStopsBeforeAnythingIsShown) {
  copy("Music.mod");
  const std::string whole = readFileBytes(builtDataFolder() / "QUILLDAT.DAT");
  using Field = driver_image::SettingsOffsets;
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint16_t value;
    DamagedEnd end;
  };
  for (const Case& c : {Case{"version 2", Field::version, 2, DamagedEnd::Refused},
                        Case{"card rate 7999 Hz", Field::cardRateHz, 7999, DamagedEnd::Refused},
                        Case{"card rate 48001 Hz", Field::cardRateHz, 48001, DamagedEnd::Refused},
                        Case{"card rate 8000 Hz", Field::cardRateHz, 8000, DamagedEnd::Played},
                        Case{"card rate 48000 Hz", Field::cardRateHz, 48000, DamagedEnd::Played}}) {
    std::string detail;
    EXPECT_EQ(runOnDataFile(folder_, withPlainWord(whole, c.offset, c.value), detail), c.end)
        << c.what << ": " << detail;
  }
}

TEST_F(DataFolder, EverySingleBitFlipOfTheDriverSettingsIsRefusedOrPlays) {
  copy("Music.mod");
  const std::string whole = readFileBytes(builtDataFolder() / "QUILLDAT.DAT");
  int refused = 0;
  // One complete run of the program for every bit of the settings record, which makes this a slow
  // test.
  for (std::size_t bit = 0; bit < 8 * driver_image::kSettingsBytes; ++bit) {
    std::string damaged = whole;
    // Flips the bit in the stored, scrambled bytes and not through withPlainWord. Bit 13, for
    // example, is bit 5 of byte 1 after the header.
    damaged[driver_image::kHeaderBytes + bit / 8] ^= static_cast<char>(1 << (bit % 8));
    std::string detail;
    const DamagedEnd end = runOnDataFile(folder_, damaged, detail);
    // Either end is accepted for a single flip, since some still leave usable settings; the count
    // after the loop guards against too few being refused.
    EXPECT_NE(end, DamagedEnd::Other) << "bit " << bit << " of the settings record: " << detail;
    refused += end == DamagedEnd::Refused;
  }
  // A flip of the magic, the version, the image length or the parameter block's
  // offset is refused whatever the bit: at least those 64 flips.
  EXPECT_GE(refused, 64);
}

// Root mean square of the 16-bit stereo samples between two times.
double rms(const std::string& wav, double fromMs, double toMs) {
  const std::size_t header = 44;
  const auto first = static_cast<std::size_t>(fromMs * 44.1) * 4 + header;
  const auto last = std::min(wav.size(), static_cast<std::size_t>(toMs * 44.1) * 4 + header);
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t at = first; at + 1 < last; at += 2) {
    const auto sample =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) | (static_cast<std::uint8_t>(wav[at + 1]) << 8));
    sum += static_cast<double>(sample) * sample;
    ++count;
  }
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// Milliseconds of the first driverPlay, on the same clock as the capture's sample offsets. It is 0
// if there was no such call.
double playTime(const std::vector<TraceRecord>& trace) {
  for (const TraceRecord& record : trace) {
    if (record.op == "driverPlay") return record.timeMs.value_or(0);
  }
  return 0;
}

TEST(SoundSetup, TheCaptureIsSilentBeforePlayRisesOverTheRampAndSpeakerDiffersFromCard) {
  const ReplayRun card = runReplay(typed("n Enter") + "12000 break\n", {"--wav", "card.wav"});
  const ReplayRun speaker = runReplay(typed("y Enter a Enter") + "12000 break\n", {"--wav", "speaker.wav"});
  ASSERT_EQ(card.exitStatus(), 255);
  ASSERT_EQ(speaker.exitStatus(), 255);
  const std::string cardWav = readFileBytes(card.folder() / "card.wav");
  const std::string speakerWav = readFileBytes(speaker.folder() / "speaker.wav");
  const double cardPlay = playTime(card.trace());
  const double speakerPlay = playTime(speaker.trace());
  ASSERT_GT(cardPlay, 6000);
  EXPECT_EQ(rms(cardWav, 0, cardPlay), 0.0) << "silent before driverPlay";
  EXPECT_EQ(rms(speakerWav, 0, speakerPlay), 0.0);
  const double early = rms(cardWav, cardPlay + 50, cardPlay + 250);
  const double late = rms(cardWav, cardPlay + 1100, cardPlay + 2500);
  EXPECT_GT(late, 300.0) << "the music plays at full volume after the ramp";
  EXPECT_LT(early, late * 0.6) << "and rises over the ramp";
  // The same music through the speaker: a different signal, not just a louder one.
  const double speakerLate = rms(speakerWav, speakerPlay + 1100, speakerPlay + 2500);
  EXPECT_GT(speakerLate, 300.0);
  double difference = 0;
  std::size_t count = 0;
  const auto offsetCard = static_cast<std::size_t>((cardPlay + 1100) * 44.1) * 4 + 44;
  const auto offsetSpeaker = static_cast<std::size_t>((speakerPlay + 1100) * 44.1) * 4 + 44;
  for (std::size_t i = 0;
       i + 1 < 44100 * 4 && offsetCard + i + 1 < cardWav.size() && offsetSpeaker + i + 1 < speakerWav.size(); i += 2) {
    auto sampleAt = [](const std::string& wav, std::size_t at) {
      return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                           (static_cast<std::uint8_t>(wav[at + 1]) << 8)));
    };
    const double d = sampleAt(cardWav, offsetCard + i) / late - sampleAt(speakerWav, offsetSpeaker + i) / speakerLate;
    difference += d * d;
    ++count;
  }
  EXPECT_GT(std::sqrt(difference / static_cast<double>(count)), 0.3) << "speaker and card sound different";
}

// The trace up to the music's start, without times: what the program did.
std::vector<std::string> callsUntilPlay(const std::vector<TraceRecord>& trace) {
  std::vector<std::string> calls;
  for (const TraceRecord& record : trace) {
    JsonValue line = record.json;
    line.members.erase(std::remove_if(line.members.begin(), line.members.end(),
                                      [](const auto& member) { return member.first == "t"; }),
                       line.members.end());
    calls.push_back(toJson(line));
    if (record.op == "driverPlay") return calls;
  }
  return calls;
}

// --sound types a reader's keys as the line input waits for them: the run is a
// reader's run, call for call, only sooner; an answer the line input has not
// asked for yet is not typed ahead.
TEST(SoundSetup, TheSoundOptionTypesTheReadersAnswers) {
  struct Case {
    const char* answer;
    const char* keys;
  };
  for (const Case& c :
       {Case{"card", "n Enter"}, Case{"speaker-slow", "y Enter a Enter"}, Case{"speaker-fast", "y Enter b Enter"}}) {
    SCOPED_TRACE(c.answer);
    const ReplayRun typedByReader = runReplay(typed(c.keys) + "12000 break\n");
    const ReplayRun typedByOption = runReplay("12000 break\n", {"--sound", c.answer});
    ASSERT_EQ(typedByReader.exitStatus(), 255) << typedByReader.errorOutput();
    ASSERT_EQ(typedByOption.exitStatus(), 255) << typedByOption.errorOutput();
    const std::vector<std::string> reader = callsUntilPlay(typedByReader.trace());
    ASSERT_FALSE(reader.empty());
    ASSERT_NE(reader.back().find("driverPlay"), std::string::npos) << "the reader's run reaches the music";
    EXPECT_EQ(callsUntilPlay(typedByOption.trace()), reader);
  }
  const ReplayRun wrong = runReplay("100 break\n", {"--sound", "speaker"});
  EXPECT_EQ(wrong.exitStatus(), 64);
  EXPECT_NE(wrong.errorOutput().find("bad --sound \"speaker\" (card|speaker-slow|speaker-fast)"), std::string::npos)
      << wrong.errorOutput();
}

}  // namespace
}  // namespace quill::scenario
