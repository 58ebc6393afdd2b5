// The trace file as a killed run leaves it: every line written is in the file
// before the next one is made.
#include "TraceFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quill {
namespace {

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TraceFile, EachLineIsInTheFileAsSoonAsItIsTraced) {
  const auto file = std::filesystem::temp_directory_path() / ("quill-trace-" + std::to_string(getpid()) + ".jsonl");
  TraceFile trace(file);
  ASSERT_TRUE(trace.good());
  trace.traceLine(R"({"op":"first"})");
  EXPECT_EQ(contents(file), "{\"op\":\"first\"}\n");
  trace.traceLine(R"({"op":"second"})");
  EXPECT_EQ(contents(file), "{\"op\":\"first\"}\n{\"op\":\"second\"}\n");
  EXPECT_TRUE(trace.close());
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace quill
