// Entry 2's input: the module's name, as the magazine hands it over in DS:DX,
// and the module file, read through the emulated DOS from the magazine's
// drive (the only place the driver can reach).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quill {
class Pc;
}

namespace quill::driver {

// The data segment the name lies in holds the magazine's 256-byte name buffer;
// the driver reads nothing beyond it.
inline constexpr std::size_t kNameSegmentBytes = 256;
// Modules larger than this are refused as unreadable.
inline constexpr std::size_t kMaxModuleBytes = 16u << 20;

// Error codes entry 2 returns besides DOS error numbers.
inline constexpr std::uint16_t kDosFileNotFound = 2;
inline constexpr std::uint16_t kDosInvalidFunction = 1;  // the call did not reach a valid image
inline constexpr std::uint16_t kUnreadableModule = 0x00FF;

// The NUL-terminated name at `offset` in the segment; none when the segment is
// missing or no NUL ends the name inside the segment's first
// kNameSegmentBytes bytes.
std::optional<std::string_view> moduleNameAt(const std::uint8_t* dataSegment, std::uint16_t offset);

struct ModuleFile {
  std::vector<std::uint8_t> bytes;
  std::uint16_t errorCode = 0;  // a DOS error number, kUnreadableModule, or 0
};

// Reads the whole file; the file is closed again whatever happens.
ModuleFile readModuleFile(Pc& pc, std::string_view name);

}  // namespace quill::driver
