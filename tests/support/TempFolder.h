// A new, empty folder of the test's own under the system's temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace quill::test {

// <temp>/<prefix>XXXXXX, made by this call and by no other (mkdtemp's promise, and on Windows,
// which has no mkdtemp, create_directory's of a name not there before).
inline std::filesystem::path makeTempFolder(std::string_view prefix) {
  namespace fs = std::filesystem;
#ifdef _WIN32
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = fs::temp_directory_path() / (std::string(prefix) + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(folder, error)) return folder;
  }
#else
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) != nullptr) return pattern;
#endif
  throw std::runtime_error("cannot make a temporary folder");
}

}  // namespace quill::test
