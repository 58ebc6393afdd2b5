/*
 * Opens a record file named by an environment variable and appends formatted lines to it, with a
 * null file standing for no record throughout.
 */
#include "host/records/RecordFile.h"

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "host/cli/UserMessage.h"

namespace quill {

std::uint64_t steadyClockUs() {
  const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

RecordFile RecordFile::fromEnvironment(const char* variable) {
  const char* path = std::getenv(variable);
  if (!path || !*path) return {};
  // Mode "w" empties a file left by an earlier run. When opening fails the user is told and the
  // program goes on with a record that drops its lines.
  std::FILE* file = std::fopen(path, "w");
  if (!file) tellUser(std::string("quill: cannot write the record ") + path + " (" + variable + ")");
  return RecordFile(file);
}

RecordFile::~RecordFile() {
  if (file_) std::fclose(file_);
}

void RecordFile::line(const char* format, ...) {
  if (!file_) return;
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(file_, format, arguments);
  va_end(arguments);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace quill
