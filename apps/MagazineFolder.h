// Where the magazine's drive is: the folder of the executable when the data
// files lie beside it (the build tree), else ../share/quill from it (an
// installed quill in bin/), found from the executable itself, not from a
// setting or the current folder.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <string>
#include <system_error>

namespace quill {

inline constexpr const char* kDataFileName = "QUILLDAT.DAT";

// The folder of the running executable (from argv0 where the system cannot say).
inline std::filesystem::path executableFolder(const char* argv0) {
  std::error_code error;
#ifdef _WIN32
  std::wstring name(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  if (length > 0 && length < name.size()) return std::filesystem::path(name.substr(0, length)).parent_path();
  std::filesystem::path self;
  error = std::make_error_code(std::errc::no_such_file_or_directory);
#else
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
#endif
  if (error) self = std::filesystem::absolute(argv0, error);
  return self.parent_path();
}

// The folder beside the executable or its installed share/quill, whichever
// holds the data file; the executable's own folder when neither does.
inline std::filesystem::path installedDataFolder(const std::filesystem::path& executableDir) {
  std::error_code error;
  if (std::filesystem::is_regular_file(executableDir / kDataFileName, error)) return executableDir;
  std::filesystem::path shared = executableDir.parent_path() / "share" / "quill";
  if (std::filesystem::is_regular_file(shared / kDataFileName, error)) return shared;
  return executableDir;
}

}  // namespace quill
