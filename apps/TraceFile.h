// A trace written to a file, one JSON object a line: the runner's trace.jsonl,
// and the window's trace when QUILL_TRACE names a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/Trace.h"

namespace quill {

class TraceFile final : public TraceSink {
 public:
  // EachLine: every line reaches the file at once, for a reader that looks
  // while the program runs (or may stop it before its end).
  enum class Flush { AtEnd, EachLine };

  explicit TraceFile(const std::filesystem::path& file, Flush flush = Flush::AtEnd)
      : out_(file, std::ios::binary | std::ios::trunc), flush_(flush) {}
  bool good() const { return out_.good(); }
  void traceLine(std::string_view jsonLine) override {
    out_.write(jsonLine.data(), static_cast<std::streamsize>(jsonLine.size()));
    out_.put('\n');
    if (flush_ == Flush::EachLine) out_.flush();
  }
  bool close() {
    out_.close();
    return !out_.fail();
  }

 private:
  std::ofstream out_;
  Flush flush_;
};

}  // namespace quill
