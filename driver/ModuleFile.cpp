// Finding the module's name in the caller's data segment and reading the file
// through DOS in chunks.
#include "driver/ModuleFile.h"

#include <cstring>

#include "platform/Pc.h"

namespace quill::driver {
namespace {

constexpr std::uint16_t kReadChunkBytes = 32768;

}  // namespace

std::optional<std::string_view> moduleNameAt(const std::uint8_t* dataSegment, std::uint16_t offset) {
  // The offset may be any 16-bit value; refusing 256 and above keeps the subtraction below from
  // wrapping. Offset 250 leaves 6 bytes to search.
  if (dataSegment == nullptr || offset >= kNameSegmentBytes) return std::nullopt;
  const auto* first = reinterpret_cast<const char*>(dataSegment + offset);
  const void* nul = std::memchr(first, 0, kNameSegmentBytes - offset);
  if (nul == nullptr) return std::nullopt;
  // The view points into the caller's segment and holds only while those bytes stay unchanged.
  return std::string_view(first, static_cast<const char*>(nul) - first);
}

ModuleFile readModuleFile(Pc& pc, std::string_view name) {
  ModuleFile file;
  std::uint16_t dosError = 0;
  const DataFile handle = pc.openDataFile(name, dosError);
  if (handle < 0) {
    // A failed open must not give code 0, which the caller takes as success.
    file.errorCode = dosError != 0 ? dosError : kDosFileNotFound;
    return file;
  }
  std::vector<std::uint8_t> chunk(kReadChunkBytes);
  for (;;) {
    const ReadResult read = pc.readBytes(handle, chunk.data(), kReadChunkBytes);
    if (read.dosError != 0) {
      file.errorCode = read.dosError;
      break;
    }
    // Tested before appending, so a file of exactly kMaxModuleBytes still passes.
    if (file.bytes.size() + read.count > kMaxModuleBytes) {
      file.errorCode = kUnreadableModule;
      break;
    }
    file.bytes.insert(file.bytes.end(), chunk.begin(), chunk.begin() + read.count);
    // A short read marks the end; a file of exactly 65536 bytes takes a third read that returns 0.
    if (read.count < kReadChunkBytes) break;
  }
  const std::uint16_t closeError = pc.closeDataFile(handle);
  // An earlier read or size error outranks one from closing, and after either no partial data is
  // returned.
  if (file.errorCode == 0) file.errorCode = closeError;
  if (file.errorCode != 0) file.bytes.clear();
  return file;
}

}  // namespace quill::driver
