/*
 * Shared plumbing for the build tools: whole-file reading and writing, line splitting,
 * command-line options and error reports. File and option failures travel as exceptions, which
 * runTool turns into a message and exit status 1; faults tied to a source line are printed by
 * reportSourceError in describeAt's form. A flag without a value has to be removed by takeFlag
 * before readOptionValues, which reads the arguments strictly in pairs.
 */
#include "core/ToolFiles.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace quill::tools {

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    // Steps past the '\n'; when the text ends in one, start equals the size and the loop stops
    // without an empty line, while "a\n\nb" still yields its empty middle line.
    start = end + 1;
  }
  return lines;
}

bool takeFlag(std::vector<char*>& arguments, std::string_view flag) {
  if (arguments.empty()) return false;
  const auto isFlag = [&](const char* argument) { return argument == flag; };
  const auto kept = std::remove_if(arguments.begin() + 1, arguments.end(), isFlag);
  const bool found = kept != arguments.end();
  arguments.erase(kept, arguments.end());
  return found;
}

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
    // The inner scope closes this reading stream before the same path is opened for truncation.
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
  // Closing first flushes the buffer, so a write that fails only then still shows in the check.
  out.close();
  if (!out) {
    throw std::runtime_error(path + ": cannot be written");
  }
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void readOptionValues(int argc, char** argv, const std::map<std::string, std::string*>& slots) {
  for (int i = 1; i < argc; ++i) {
    const auto slot = slots.find(argv[i]);
    // The next argument is taken as the value whatever it looks like, and a repeated name
    // overwrites the earlier value.
    if (slot == slots.end() || i + 1 >= argc) {
      throw std::runtime_error(std::string("unknown option or missing value: ") + argv[i]);
    }
    *slot->second = argv[++i];
  }
}

void reportSourceError(const std::string& path, const SourceError& error) {
  std::cerr << describeAt(path, error.line(), error.what()) << '\n';
}

int runTool(const char* name, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return 1;
  }
}

}  // namespace quill::tools
