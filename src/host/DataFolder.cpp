/*
 * Gives read access to the files of one host folder through integer handles and DOS error numbers.
 * Opening scans the folder for the name and keeps the C stream in a map; reading and closing look
 * the handle up there. Streams still open at the end are closed by the destructor.
 */
#include "host/DataFolder.h"

#include <cctype>
#include <cerrno>
#include <system_error>

namespace quill {
namespace {

constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kTooManyOpenFiles = 4;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kDriveNotReady = 152;  // critical error 2, as the run-time reports it
constexpr std::size_t kMaxOpenFiles = 15;

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because std::tolower is undefined for the negative values a plain char
    // can hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

DataFolder::DataFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

DataFolder::~DataFolder() {
  for (auto& entry : open_) std::fclose(entry.second);
}

FileOpen DataFolder::open(std::string_view name) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder_, error);
  if (error) return {-1, kFileNotFound};
  for (const auto& entry : it) {
    if (!sameNameIgnoringCase(entry.path().filename().string(), name)) continue;
    if (entry.is_directory(error)) return {-1, kAccessDenied};
    if (open_.size() >= kMaxOpenFiles) return {-1, kTooManyOpenFiles};
    std::FILE* file = std::fopen(entry.path().c_str(), "rb");
    if (!file) return {-1, errno == ENOENT ? kFileNotFound : kAccessDenied};
    // Handles count up and are not reused, so a closed one is refused instead of reaching a newer
    // file.
    const int handle = nextHandle_++;
    open_[handle] = file;
    return {handle, 0};
  }
  return {-1, kFileNotFound};
}

FileRead DataFolder::read(int handle, std::uint8_t* buffer, std::size_t count) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return {0, kInvalidHandle};
  const std::size_t got = std::fread(buffer, 1, count, found->second);
  // A short count alone means the end of the file, which is no error.
  if (got < count && std::ferror(found->second)) return {got, kDriveNotReady};
  return {got, 0};
}

std::uint16_t DataFolder::close(int handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) return kInvalidHandle;
  const int result = std::fclose(found->second);
  // fclose gives up the stream even when it fails, so the entry goes either way.
  open_.erase(found);
  return result == 0 ? 0 : kDriveNotReady;
}

}  // namespace quill
