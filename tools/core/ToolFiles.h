// File reading and writing for the build tools.
#pragma once

#include <string>

namespace quill::tools {

// The whole file as bytes; throws std::runtime_error naming the file when it cannot be read.
std::string readWholeFile(const std::string& path);

// Writes the file, leaving it untouched when it already holds exactly this text (so that
// unchanged generated sources do not trigger recompiles).
void writeFileIfChanged(const std::string& path, const std::string& contents);

}  // namespace quill::tools
