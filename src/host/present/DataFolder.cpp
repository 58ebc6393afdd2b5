#include "host/present/DataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quill {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kTooManyOpenFiles = 4;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kDriveNotReady = 152;  // critical error 2, as the run-time reports it
constexpr std::size_t kMaxOpenFiles = 15;

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The entry a DOS name stands for: the name spelt exactly, else the first
// case-insensitive match in byte order, so the listing order never decides.
std::optional<std::string> matchingName(const fs::path& folder, std::string_view name) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> matches;
  for (const auto& entry : it) {
    std::string candidate = entry.path().filename().string();
    if (candidate == name) return candidate;
    if (sameNameIgnoringCase(candidate, name)) matches.push_back(std::move(candidate));
  }
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

// True when `path` (already resolved) is the folder or lies under it.
bool isInside(const fs::path& path, const fs::path& folder) {
  const auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folderEnd == folder.end();
}

// Where an open descriptor really leads, whatever links led to it.
std::optional<fs::path> openedPath(int fd) {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error) return std::nullopt;
  return path;
}

}  // namespace

DataFolder::DataFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

DataFolder::~DataFolder() {
  for (auto& entry : open_) std::fclose(entry.second);
}

// Only regular files inside the folder are opened, and nothing waits: a FIFO,
// device or socket is access denied, a link that leads out of the folder is
// not found. The checks are made again on the opened descriptor, so a file
// swapped between the look and the open is caught too.
FileOpen DataFolder::open(std::string_view name) {
  const std::optional<std::string> found = matchingName(folder_, name);
  if (!found) return {-1, kFileNotFound};
  std::error_code error;
  const fs::path root = fs::canonical(folder_, error);
  if (error) return {-1, kFileNotFound};
  const fs::path target = fs::canonical(folder_ / *found, error);
  if (error || !isInside(target, root)) return {-1, kFileNotFound};
  if (!fs::is_regular_file(target, error)) return {-1, kAccessDenied};
  if (open_.size() >= kMaxOpenFiles) return {-1, kTooManyOpenFiles};

  const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {-1, errno == ENOENT || errno == ELOOP ? kFileNotFound : kAccessDenied};
  struct stat info {};
  const std::optional<fs::path> opened = openedPath(fd);
  std::uint16_t refusal = 0;
  if (!opened || !isInside(*opened, root)) {
    refusal = kFileNotFound;
  } else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    refusal = kAccessDenied;
  }
  std::FILE* file = refusal ? nullptr : fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return {-1, refusal ? refusal : kAccessDenied};
  }
  const int handle = nextHandle_++;
  open_[handle] = file;
  return {handle, 0};
}

FileRead DataFolder::read(int handle, std::uint8_t* buffer, std::size_t count) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return {0, kInvalidHandle};
  const std::size_t got = std::fread(buffer, 1, count, found->second);
  if (got < count && std::ferror(found->second)) return {got, kDriveNotReady};
  return {got, 0};
}

std::uint16_t DataFolder::close(int handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return kInvalidHandle;
  const int result = std::fclose(found->second);
  open_.erase(found);
  return result == 0 ? 0 : kDriveNotReady;
}

}  // namespace quill
