// Where the magazine's drive is: the folder of the executable when the data
// files lie beside it (the build tree), else ../share/quill from it (an
// installed quill in bin/), found from the executable itself, not from a
// setting or the current folder.
#pragma once

#include <filesystem>
#include <system_error>

namespace quill {

inline constexpr const char* kDataFileName = "QUILLDAT.DAT";

// The folder of the running executable (from argv0 where the system cannot say).
inline std::filesystem::path executableFolder(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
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
