#include "host/present/DataFolder.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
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

// An opened file, or the DOS error that refused it.
struct Opened {
  std::FILE* file = nullptr;
  std::uint16_t refusal = 0;
};

#ifdef _WIN32

// Where an open handle really leads, whatever links led to it, spelt as the
// system spells it (so that two such paths compare).
std::optional<fs::path> finalPath(HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(length + 1);
  }
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  if (name.compare(0, kLongPrefix.size(), kLongPrefix) == 0) name.erase(0, kLongPrefix.size());
  return fs::path(name);
}

// The folder as the system spells it.
std::optional<fs::path> folderFinalPath(const fs::path& folder) {
  HANDLE handle =
      CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<fs::path> path = finalPath(handle);
  CloseHandle(handle);
  return path;
}

// Opens the file for reading when, once open, it is a disk file inside the folder.
Opened openInside(const fs::path& target, const fs::path& folder) {
  std::FILE* file = _wfopen(target.c_str(), L"rb");
  if (!file) return {nullptr, errno == ENOENT ? kFileNotFound : kAccessDenied};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  const std::optional<fs::path> opened = finalPath(handle);
  const std::optional<fs::path> root = folderFinalPath(folder);
  std::uint16_t refusal = 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!opened || !root || !isInside(*opened, *root)) {
    refusal = kFileNotFound;
  } else if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    refusal = kAccessDenied;
  }
  if (refusal) {
    std::fclose(file);
    return {nullptr, refusal};
  }
  return {file, 0};
}

#else

// Where an open descriptor really leads, whatever links led to it.
std::optional<fs::path> openedPath(int fd) {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error) return std::nullopt;
  return path;
}

// Opens the file for reading, never waiting, when, once open, it is a regular
// file inside the folder (already resolved).
Opened openInside(const fs::path& target, const fs::path& root) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {nullptr, errno == ENOENT || errno == ELOOP ? kFileNotFound : kAccessDenied};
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
    return {nullptr, refusal ? refusal : kAccessDenied};
  }
  return {file, 0};
}

#endif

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

  const Opened opened = openInside(target, root);
  if (!opened.file) return {-1, opened.refusal};
  const int handle = nextHandle_++;
  open_[handle] = opened.file;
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
