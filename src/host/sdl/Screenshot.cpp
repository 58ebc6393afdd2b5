/*
 * Chooses the folder for screenshots and saves the screen there as the next numbered PNG. On
 * Windows the shell names the folder; elsewhere a child process is asked, under a deadline, and a
 * missing, late or unsuitable answer leads to a data folder instead. The caller waits while that
 * child runs. Saving starts one above the highest number found and moves on past names taken in
 * the meantime. Failed lookups travel as empty optionals, while having no usable folder or free
 * name ends in an exception.
 */
#include "host/sdl/Screenshot.h"

#ifdef _WIN32
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "host/snapshot/Png.h"
#include "host/snapshot/Snapshot.h"

namespace quill {
namespace {

constexpr std::string_view kNamePrefix = "quill-";
constexpr std::string_view kNameExtension = ".png";
constexpr std::size_t kNumberDigits = 4;
// Numbers with more digits than this are not taken for ours.
constexpr std::size_t kMostNumberDigits = 9;
// Names taken one after another while saving, before giving up.
constexpr int kMostNamesTaken = 1000;

#ifdef _WIN32

// The Pictures known folder's QUILL folder, made when it is not there yet.
std::filesystem::path windowsPicturesFolder() {
  PWSTR pictures = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &pictures);
  std::filesystem::path folder;
  if (SUCCEEDED(found)) folder = std::filesystem::path(pictures) / kWindowsPicturesSubfolder;
  // Freed before the checks below can throw, and on failure too, as the shell's call requires; a
  // null pointer is accepted.
  CoTaskMemFree(pictures);
  if (folder.empty()) throw std::runtime_error("no Pictures folder");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot make the folder " + folder.string());
  return folder;
}

#else

using Clock = std::chrono::steady_clock;

// A folder's name is shorter than this; longer output is not one.
constexpr std::size_t kMostOutputBytes = 4096;

// Reads the descriptor until its end; false when the deadline or the size
// limit comes first, or reading fails.
bool readToEnd(int descriptor, Clock::time_point deadline, std::string& output) {
  char buffer[512];
  for (;;) {
    // Rounded up, so that a last 0.3 ms waits 1 ms instead of becoming 0 and ending the read
    // before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{descriptor, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left));
    // An interrupted wait goes round again with the time left computed afresh, so signals can't
    // stretch the deadline.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    output.append(buffer, static_cast<std::size_t>(count));
    if (output.size() > kMostOutputBytes) return false;
  }
}

// The child's exit status, once it has ended; killed when it is still there
// at the deadline.
int exitStatusBy(pid_t child, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    // Looks before testing the deadline, so a child that has already ended gives its status even
    // when the deadline has passed.
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(child, SIGKILL);
  // A killed child still has to be waited for, or it would stay behind as a zombie; its status no
  // longer matters.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

// What the command (found on PATH, run without a shell, its input empty)
// writes to its standard output, when it ends with status 0 in time.
std::optional<std::string> commandOutput(const char* const argv[], std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  int ends[2];
  // Close-on-exec keeps the pipe's own descriptors out of the command. The copy that dup2 makes as
  // its standard output lacks the flag and stays open.
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  // The window's threads may block signals; the command starts with none blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    return std::nullopt;
  }
  std::string output;
  // Our write end had to be closed first: while it is open, the pipe never reports its end and the
  // read would run into the deadline.
  const bool complete = readToEnd(ends[0], deadline, output);
  ::close(ends[0]);
  // After a failed read the deadline given is already reached, so the child gets one look and is
  // then killed. Either way it has been waited for before this returns.
  const int status = exitStatusBy(child, complete ? deadline : Clock::now());
  if (!complete || status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

std::optional<std::filesystem::path> xdgPicturesFolder() {
  static constexpr const char* kCommand[] = {"xdg-user-dir", "PICTURES", nullptr};
  std::optional<std::string> output = commandOutput(kCommand, std::chrono::milliseconds(kFolderLookupTimeoutMs));
  if (!output) return std::nullopt;
  if (!output->empty() && output->back() == '\n') output->pop_back();
  const std::filesystem::path folder(*output);
  std::error_code error;
  // An empty answer makes an empty path, which is not absolute, so it is refused here along with
  // folders that don't exist.
  if (!folder.is_absolute() || !std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder;
}

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
  throw std::runtime_error("no home folder: HOME is not set");
}

#endif

// Pads to four digits but never cuts: 7 gives quill-0007.png and 12345 gives quill-12345.png.
std::string screenshotName(unsigned long number) {
  std::string digits = std::to_string(number);
  if (digits.size() < kNumberDigits) digits.insert(0, kNumberDigits - digits.size(), '0');
  return std::string(kNamePrefix) + digits + std::string(kNameExtension);
}

// NNNN of quill-NNNN.png, or 0 for any other name.
unsigned long screenshotNumber(std::string_view name) {
  if (!name.starts_with(kNamePrefix) || !name.ends_with(kNameExtension)) return 0;
  // The prefix and the extension can't overlap, so a name that passed both tests has at least ten
  // characters and the subtraction can't wrap. For quill-.png the digits are empty.
  const std::string_view digits =
      name.substr(kNamePrefix.size(), name.size() - kNamePrefix.size() - kNameExtension.size());
  if (digits.empty() || digits.size() > kMostNumberDigits ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  // At most nine digits get here, so the value is no more than 999999999 and fits even a 32-bit
  // unsigned long; stoul can't throw.
  return std::stoul(std::string(digits));
}

unsigned long highestScreenshotNumber(const std::filesystem::path& folder) {
  unsigned long highest = 0;
  std::error_code error;
  // An error ends the loop with the highest number seen so far, 0 for a folder that can't be read.
  // That is harmless to existing files, since saving never overwrites one.
  for (auto entry = std::filesystem::directory_iterator(folder, error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    highest = std::max(highest, screenshotNumber(entry->path().filename().string()));
  }
  return highest;
}

}  // namespace

std::filesystem::path screenshotFolder() {
#ifdef _WIN32
  return windowsPicturesFolder();  // Pictures\QUILL
#else
  std::error_code error;
  // xdg-user-dir answers with the home folder when no Pictures folder is set, and that answer is
  // passed over. If the comparison itself fails it yields false, and the Pictures folder is used.
  if (std::optional<std::filesystem::path> pictures = xdgPicturesFolder();
      pictures && !std::filesystem::equivalent(*pictures, homeFolder(), error)) {
    return *pictures / "QUILL";
  }
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // The XDG rule: a relative setting is ignored.
  const std::filesystem::path data = dataHome && std::filesystem::path(dataHome).is_absolute()
                                         ? std::filesystem::path(dataHome)
                                         : homeFolder() / ".local" / "share";
  return data / "quill" / "screenshots";
#endif
}

std::filesystem::path saveScreenshot(const std::filesystem::path& folder, const VgaState& screen,
                                     std::uint64_t timeUs) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // This test decides, not the error from creating, which the call overwrites: a folder that is
  // there is good enough however it came about.
  if (!std::filesystem::is_directory(folder, error))
    throw std::runtime_error("cannot make the folder " + folder.string());
  // Gaps are not filled: with 0003 and 0007 present the first name tried is quill-0008.png.
  const unsigned long first = highestScreenshotNumber(folder) + 1;
  for (unsigned long number = first; number < first + kMostNamesTaken; ++number) {
    std::filesystem::path file = folder / screenshotName(number);
    try {
      // Creating the file only if it is new makes the claim on the name and the write one step, so
      // two programs saving at once can't replace each other's picture. Other failures leave the
      // loop as exceptions.
      writeScreenPng(file, screen, timeUs, PngWrite::NewFileOnly);
      return file;
    } catch (const PngFileExists&) {
      // Taken since the folder was read: the next one.
    }
  }
  throw std::runtime_error("no free name for a screenshot in " + folder.string());
}

}  // namespace quill
