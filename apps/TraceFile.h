// A trace written to a file, one JSON object a line: the runner's trace.jsonl,
// and the window's trace when QUILL_TRACE names a file. Every line reaches the
// file at once, so a run that is stopped or killed leaves a readable trace.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/Trace.h"

namespace quill {

class TraceFile final : public TraceSink {
 public:
  explicit TraceFile(const std::filesystem::path& file) : out_(file, std::ios::binary | std::ios::trunc) {}
  bool good() const { return out_.good(); }
  void traceLine(std::string_view jsonLine) override {
    out_.write(jsonLine.data(), static_cast<std::streamsize>(jsonLine.size()));
    out_.put('\n');
    out_.flush();
  }
  bool close() {
    out_.close();
    return !out_.fail();
  }

 private:
  std::ofstream out_;
};

}  // namespace quill
