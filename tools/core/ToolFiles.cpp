#include "core/ToolFiles.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "core/SourceError.h"

namespace quill::tools {

std::string describeAt(const std::string& fileName, int line, const std::string& what) {
  std::ostringstream out;
  out << fileName;
  if (line > 0) {
    out << ':' << line;
  }
  out << ": " << what;
  return out.str();
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error(path + ": cannot be opened");
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw std::runtime_error(path + ": cannot be read");
  }
  return bytes;
}

void writeFileIfChanged(const std::string& path, const std::string& contents) {
  {
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
      std::string old((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
      if (old == contents) {
        return;
      }
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  out.close();
  if (!out) {
    throw std::runtime_error(path + ": cannot be written");
  }
}

}  // namespace quill::tools
