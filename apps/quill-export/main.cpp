// quill-export: the issue's texts for archives and screen readers.
//
//   quill-export DIR        (quill-export --help: the options)
//
// Writes every text of the issue, from the tables compiled into the program,
// as UTF-8 files and one HTML page (DIR/issue.html). Exits 64 for bad
// arguments, 74 when a file cannot be written.
#include <exception>
#include <iostream>
#include <variant>

#include "host/cli/CommandLine.h"
#include "quill-export/IssueExport.h"

namespace {

const quill::ProgramSpec& exportProgram() {
  static const quill::ProgramSpec spec{
      "quill-export",
      "DIR",
      "Writes the issue's texts into DIR: UTF-8 files, and issue.html, a page to read them in.",
      {{"help", "", "show this help and exit"}, {"version", "", "show the version and exit"}},
      1,
      1};
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  const auto split = quill::splitArguments(exportProgram(), quill::argumentsOf(argc, argv));
  if (const auto* exit = std::get_if<quill::Exit>(&split)) return quill::reportExit(*exit);
  const std::string folder = std::get<quill::Arguments>(split).operands.front();
  try {
    quill::exportIssue(folder);
  } catch (const std::exception& error) {
    std::cerr << "quill-export: " << error.what() << '\n';
    return 74;
  }
  std::cout << "quill-export: the issue's texts are in " << folder << '\n';
  return 0;
}
