// A host's record for benchmarks and tests: a JSON-lines file named by an
// environment variable, each line flushed as it is written so that another
// process can read it while the program runs. Without the variable nothing
// is written and nothing costs more than a test of a null pointer.
#pragma once

#include <cstdint>
#include <cstdio>

namespace quill {

// The steady clock in microseconds (CLOCK_MONOTONIC), comparable across
// processes: the "clock" of every record.
std::uint64_t steadyClockUs();

class RecordFile {
 public:
  // Opens the file the variable names; says so on stderr when it cannot.
  static RecordFile fromEnvironment(const char* variable);
  RecordFile() = default;
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  RecordFile& operator=(RecordFile&&) = delete;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool open() const { return file_ != nullptr; }
  // One line, printf-formatted, without its newline.
  [[gnu::format(printf, 2, 3)]] void line(const char* format, ...);

 private:
  explicit RecordFile(std::FILE* file) : file_(file) {}
  std::FILE* file_ = nullptr;
};

}  // namespace quill
