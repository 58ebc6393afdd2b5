// quill-export: the issue's texts for archives and screen readers.
//
//   quill-export DIR
//
// Writes every text of the issue, from the tables compiled into the program,
// as UTF-8 files and one HTML page (DIR/issue.html). Exits 64 for bad
// arguments, 74 when a file cannot be written.
#include <exception>
#include <iostream>

#include "quill-export/IssueExport.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quill-export DIR\n";
    return 64;
  }
  try {
    quill::exportIssue(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "quill-export: " << error.what() << '\n';
    return 74;
  }
  std::cout << "quill-export: the issue's texts are in " << argv[1] << '\n';
  return 0;
}
