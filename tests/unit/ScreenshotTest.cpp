/*
 * Checks where screenshots are saved, how they are numbered and what they contain, using real
 * files and a fake xdg-user-dir command. The fixture gives each test a fresh tree holding a home
 * folder and a command folder; a test that looks up the folder points HOME and PATH into that tree
 * before calling screenshotFolder(). The saving tests hand saveScreenshot() a folder directly, so
 * they need no environment. Picture content is judged by comparing the bytes with what
 * writeSnapshot() makes of the same screen at the same time.
 */
#include "host/sdl/Screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>  // mkdtemp
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/snapshot/Png.h"
#include "host/snapshot/Snapshot.h"
#include "support/EnvironmentSetting.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using test::EnvironmentSetting;

// Reads in binary, so PNG bytes come back unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quill-screenshot-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer,
    // and the finished name is in pattern only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(home());
    fs::create_directories(commands());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path home() const { return root_ / "home"; }
  fs::path commands() const { return root_ / "bin"; }

  // A stand-in for xdg-user-dir on PATH, running this shell script.
  void fakeXdgUserDir(const std::string& script) {
    const fs::path command = commands() / "xdg-user-dir";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(command) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(command, fs::perms::owner_all);
  }

  fs::path root_;
};

VgaState graphicsScreen() {
  VgaState screen;
  screen.mode = kModeGraphics;
  for (std::size_t i = 0; i < screen.graphicsMemory.size(); ++i) {
    // Adds 7 per column and 1 per row, so row r starts at 193 * r mod 256 (320 * 7 + 1 = 2241 = 8
    // * 256 + 193). As 193 is odd, no two of the 200 rows are alike; without the row term they
    // would repeat every 4 rows.
    screen.graphicsMemory[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  }
  // DAC values have 6 bits, hence 0 to 63.
  for (std::size_t i = 0; i < screen.dac.size(); ++i) screen.dac[i] = static_cast<std::uint8_t>(i % 64);
  screen.pointerVisible = true;
  return screen;
}

TEST_F(ScreenshotTest, ShotsGoIntoQuillInThePicturesFolderElseIntoTheDataFolderNeverTheHomeFolder) {
  const fs::path pictures = home() / "Bilder";
  fs::create_directories(pictures);
  const fs::path data = home() / ".local" / "share" / "quill" / "screenshots";
  struct Case {
    const char* what;
    std::optional<std::string> script;    // none: no such command on PATH
    std::optional<std::string> dataHome;  // XDG_DATA_HOME, none: unset
    fs::path expected;
  };
  // The printed folder counts only with a zero exit status: "a failure" prints the same path as
  // the first case and is still turned down. A relative XDG_DATA_HOME is passed over for the
  // default under HOME.
  const std::vector<Case> cases = {
      {"an existing folder", "echo " + pictures.string(), std::nullopt, pictures / "QUILL"},
      {"the home folder itself", "echo " + home().string(), std::nullopt, data},
      {"the home folder, spelt with a slash", "echo " + home().string() + "/", std::nullopt, data},
      {"a folder that is not there", "echo " + (home() / "Pictures").string(), std::nullopt, data},
      {"a relative name", "echo Bilder", std::nullopt, data},
      {"a failure", "echo " + pictures.string() + "; exit 1", std::nullopt, data},
      {"no command", std::nullopt, std::nullopt, data},
      {"no command, a data folder set", std::nullopt, (root_ / "data").string(),
       root_ / "data" / "quill" / "screenshots"},
      {"no command, a relative data folder", std::nullopt, "data", data},
  };
  // With only the test's folder on PATH, an xdg-user-dir installed on the machine cannot be found.
  // The scripts still run, since /bin/sh is named in full and echo and exit are built into the
  // shell.
  const EnvironmentSetting path("PATH", commands().string());
  const EnvironmentSetting homeSetting("HOME", home().string());
  for (const Case& test : cases) {
    // Takes away the previous case's script, so a case without one really has no command; removing
    // a missing file is no error.
    fs::remove(commands() / "xdg-user-dir");
    if (test.script) fakeXdgUserDir(*test.script);
    const EnvironmentSetting dataHome("XDG_DATA_HOME", test.dataHome);
    EXPECT_EQ(screenshotFolder(), test.expected) << test.what;
  }
}

TEST_F(ScreenshotTest, TheFolderIsMadeWhenMissingAndAFolderThatCannotBeMadeIsSaid) {
  const fs::path folder = home() / "Pictures" / "QUILL";
  EXPECT_EQ(saveScreenshot(folder, graphicsScreen(), 0), folder / "quill-0001.png");
  // A plain file in the parent's place makes creating the folder fail for any user, root included.
  std::ofstream(root_ / "a-file") << "not a folder";
  try {
    saveScreenshot(root_ / "a-file" / "QUILL", graphicsScreen(), 0);
    ADD_FAILURE() << "saved into a folder under a file";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "cannot make the folder " + (root_ / "a-file" / "QUILL").string());
  }
}

TEST_F(ScreenshotTest, AnXdgUserDirThatHangsIsGivenUpAfterItsTime) {
  // exec puts sleep in the shell's own process, so the script has no child that could linger once
  // that process ends.
  fakeXdgUserDir("exec sleep 60");
  // sleep is a separate program, so the system folders are needed here; the fake comes first and
  // wins.
  const EnvironmentSetting path("PATH", commands().string() + ":/usr/bin:/bin");
  const EnvironmentSetting homeSetting("HOME", home().string());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(screenshotFolder(), home() / ".local" / "share" / "quill" / "screenshots");
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the fake was really started and waited for; the upper one leaves 10
  // s for a slow machine.
  EXPECT_GE(took, std::chrono::milliseconds(kFolderLookupTimeoutMs));
  EXPECT_LT(took, std::chrono::milliseconds(kFolderLookupTimeoutMs) + std::chrono::seconds(10));
}

TEST_F(ScreenshotTest, ShotsAreNumberedPastTheHighestThereAndReplaceNothing) {
  const fs::path folder = home();
  std::ofstream(folder / "quill-0003.png") << "three";
  std::ofstream(folder / "quill-0010.png") << "ten";
  // Each name misses the pattern in one way: extension, no number, empty number, something after
  // .png, prefix. If quill-0099.txt counted, the next shot would be 0100 instead of 0011.
  for (const char* other : {"quill-0099.txt", "quill-x.png", "quill-.png", "quill-0050.png.part", "other-0070.png"}) {
    std::ofstream(folder / other) << "other";
  }
  const VgaState screen = graphicsScreen();
  EXPECT_EQ(saveScreenshot(folder, screen, 0), folder / "quill-0011.png");
  // The shot just saved counts too, and the gaps below 10 stay unfilled.
  EXPECT_EQ(saveScreenshot(folder, screen, 0), folder / "quill-0012.png");
  EXPECT_EQ(readFile(folder / "quill-0003.png"), "three");
  EXPECT_EQ(readFile(folder / "quill-0010.png"), "ten");

  // Past four digits the number grows wider.
  std::ofstream(folder / "quill-9999.png") << "last";
  EXPECT_EQ(saveScreenshot(folder, screen, 0), folder / "quill-10000.png");
}

TEST_F(ScreenshotTest, AShotIsTheSnapsPictureOfTheScreenInEitherMode) {
  VgaState text;
  text.mode = kModeText;
  // 80 x 25 cells of two bytes, character then attribute. Attribute bit 7 is the blink: cell 42
  // gets 7Eh, steady, and cell 43 gets 81h, blinking.
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    text.textMemory[2 * cell] = static_cast<std::uint8_t>(cell);
    text.textMemory[2 * cell + 1] = static_cast<std::uint8_t>(cell * 3);  // some blinking
  }
  text.dac = graphicsScreen().dac;
  text.pointerVisible = true;
  text.pointerX = 320;
  text.pointerY = 100;
  const fs::path snaps = root_ / "snaps";
  fs::create_directories(snaps);
  struct Case {
    const char* what;
    VgaState screen;
    // 16 frames at 70 Hz last about 228,571 us, so 240,000 falls just after the change.
    std::uint64_t timeUs;
  };
  // The blink's other phase comes 16 frames of 70 Hz in.
  for (const Case& test : {Case{"mode 13h", graphicsScreen(), 0}, Case{"text, blink on", text, 0},
                           Case{"text, blink off", text, 240'000}}) {
    const fs::path shot = saveScreenshot(home(), test.screen, test.timeUs);
    // snap.png is written anew in every pass while the shots get new numbers, so the two must be
    // compared before the next pass.
    writeSnapshot(snaps, "snap", test.screen, test.timeUs);
    EXPECT_EQ(readFile(shot), readFile(snaps / "snap.png")) << test.what;
  }
}

TEST_F(ScreenshotTest, AFolderThatCannotTakeTheFileIsAnErrorThatNamesIt) {
  // /proc takes no new files, not even from root.
  for (const fs::path& folder : {fs::path("/proc")}) {
    try {
      saveScreenshot(folder, graphicsScreen(), 0);
      ADD_FAILURE() << folder << ": saved";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(folder.string()), std::string::npos) << error.what();
    }
  }
}

TEST_F(ScreenshotTest, ANewFileOnlyWriteLeavesAFileOfThatNameAlone) {
  const fs::path file = home() / "taken.png";
  std::ofstream(file) << "mine";
  // The old content must survive as well, so the file may not be emptied before its existence is
  // noticed.
  EXPECT_THROW(writeScreenPng(file, graphicsScreen(), 0, PngWrite::NewFileOnly), PngFileExists);
  EXPECT_EQ(readFile(file), "mine");
}

}  // namespace
}  // namespace quill
