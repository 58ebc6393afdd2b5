// File reading and writing, and the command-line and error-report boilerplate the build
// tools share.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/SourceError.h"

namespace quill::tools {

// The lines of a text, without their LF or CR LF ends; a final line end adds no empty line.
std::vector<std::string_view> splitLines(std::string_view text);

// The whole file as bytes; throws std::runtime_error naming the file when it cannot be read.
std::string readWholeFile(const std::string& path);

// Writes the file, leaving it untouched when it already holds exactly this text (so that
// unchanged generated sources do not trigger recompiles).
void writeFileIfChanged(const std::string& path, const std::string& contents);

// The part of a path after its last '/' (the whole path when it has none).
std::string fileNameOf(const std::string& path);

// Reads "--name value" pairs from argv[1..] into the strings slots names. Throws
// std::runtime_error("unknown option or missing value: ARG") for a name slots lacks or one
// left without a value.
void readOptionValues(int argc, char** argv, const std::map<std::string, std::string*>& slots);

// Takes a flag without a value ("--check") out of the arguments: whether it was among
// argv[1..]; what is left goes on to readOptionValues.
bool takeFlag(std::vector<char*>& arguments, std::string_view flag);

// A tool's main: body's status, or 1 after "name: what" on std::cerr when it throws.
int runTool(const char* name, const std::function<int()>& body);

// Prints "path:line: what" for a fault in a source file on std::cerr.
void reportSourceError(const std::string& path, const SourceError& error);

// Reads the file at path and returns parse(its bytes). A SourceError from parse is reported
// against the path and gives std::nullopt, so the tool can fail with exit code 1; other
// errors (the file cannot be read, say) pass through.
template <typename Parse>
std::optional<std::invoke_result_t<Parse, const std::string&>> parseSourceFile(const std::string& path, Parse parse) {
  try {
    return parse(readWholeFile(path));
  } catch (const SourceError& error) {
    reportSourceError(path, error);
    return std::nullopt;
  }
}

}  // namespace quill::tools
