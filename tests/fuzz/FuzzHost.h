// The host the fuzz targets run the emulated PC on: a clock that moves only by
// waits, files held in memory, and key events taken from the fuzzer's bytes.
// When the program waits for a key and none is left, the run is stopped.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"

namespace quill::fuzz {

// The magazine's drive in memory; names match case-insensitively, as on the real drive.
class MemoryFiles final : public HostFiles {
 public:
  void add(std::string_view name, std::vector<std::uint8_t> bytes) { files_[upper(name)] = std::move(bytes); }

  FileOpen open(std::string_view name) override {
    const auto found = files_.find(upper(name));
    if (found == files_.end()) return {-1, 2};
    open_.push_back({&found->second, 0});
    return {static_cast<int>(open_.size()) - 1, 0};
  }
  FileRead read(int handle, std::uint8_t* buffer, std::size_t count) override {
    if (!isOpen(handle)) return {0, 6};
    OpenFile& file = open_[static_cast<std::size_t>(handle)];
    const std::size_t n = std::min(count, file.bytes->size() - file.position);
    std::copy_n(file.bytes->data() + file.position, n, buffer);
    file.position += n;
    return {n, 0};
  }
  std::uint16_t close(int handle) override {
    if (!isOpen(handle)) return 6;
    open_[static_cast<std::size_t>(handle)].bytes = nullptr;
    return 0;
  }

 private:
  struct OpenFile {
    const std::vector<std::uint8_t>* bytes;
    std::size_t position;
  };
  static std::string upper(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }
  bool isOpen(int handle) const {
    return handle >= 0 && static_cast<std::size_t>(handle) < open_.size() &&
           open_[static_cast<std::size_t>(handle)].bytes != nullptr;
  }

  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::vector<OpenFile> open_;
};

// Each byte of `keys` is one keyboard event: bit 7 set for a release, the low
// seven bits the scan code; the byte 0xE0 marks the next event's key as extended.
class FuzzHost final : public Host {
 public:
  explicit FuzzHost(std::span<const std::uint8_t> keys = {}) : keys_(keys) {}

  void attach(MachineInput& input, const VgaState&, AudioSource& audio) override {
    input_ = &input;
    audio_ = &audio;
  }
  void detach() override {
    input_ = nullptr;
    audio_ = nullptr;
  }
  std::uint64_t nowUs() override { return nowUs_; }
  void waitUntil(std::uint64_t deadlineUs) override { nowUs_ = std::max(nowUs_, deadlineUs); }
  void waitForInput() override {
    if (!deliverNextEvent()) throw HostStop{0};
  }
  void pumpInput() override {}
  void poll(bool) override { nowUs_ += 250; }
  HostFiles& files() override { return files_; }
  void programEnded(int) override {}

  MemoryFiles& memoryFiles() { return files_; }
  AudioSource& audio() { return *audio_; }

 private:
  bool deliverNextEvent() {
    bool extended = false;
    while (next_ < keys_.size()) {
      const std::uint8_t byte = keys_[next_++];
      if (byte == 0xE0) {
        extended = true;
        continue;
      }
      input_->keyboardEvent(PcKey{static_cast<std::uint8_t>(byte & 0x7F), extended}, (byte & 0x80) == 0);
      return true;
    }
    return false;
  }

  std::span<const std::uint8_t> keys_;
  std::size_t next_ = 0;
  std::uint64_t nowUs_ = 0;
  MachineInput* input_ = nullptr;
  AudioSource* audio_ = nullptr;
  MemoryFiles files_;
};

}  // namespace quill::fuzz
