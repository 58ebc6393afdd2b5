// A fault found in a source file, with the line it is on, for messages of the form
// "file:line: what is wrong".
#pragma once

#include <stdexcept>
#include <string>

namespace quill::tools {

class SourceError : public std::runtime_error {
 public:
  // line counts from 1; 0 means the fault belongs to the file as a whole.
  SourceError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// "file:line: what" (or "file: what" for line 0).
std::string describeAt(const std::string& fileName, int line, const std::string& what);

}  // namespace quill::tools
