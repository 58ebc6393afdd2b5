// The magazine's drive: the one folder whose files the emulated DOS can open.
// Names are looked up case-insensitively, as DOS does (the exact spelling
// first, then the first match in byte order); only regular files directly
// inside the folder are opened, and a link may lead only to a file inside it.
// Errors are DOS error numbers:
// 2 file not found, 4 too many open files, 5 access denied, 6 invalid handle,
// 152 drive not ready (a device fault while reading).
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>

#include "host/Host.h"

namespace quill {

class DataFolder final : public HostFiles {
 public:
  explicit DataFolder(std::filesystem::path folder);
  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  FileOpen open(std::string_view name) override;
  FileRead read(int handle, std::uint8_t* buffer, std::size_t count) override;
  std::uint16_t close(int handle) override;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::map<int, std::FILE*> open_;
  int nextHandle_ = 5;  // 0..4 are DOS's standard handles
};

}  // namespace quill
