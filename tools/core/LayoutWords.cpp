/*
 * Splits a layout line into words at white space and turns a word into a number within bounds,
 * reporting a bad one with its line in the layout.
 */
#include "core/LayoutWords.h"

#include <sstream>

#include "core/SourceError.h"

namespace quill::tools {

std::vector<std::string> layoutWords(std::string_view line) {
  // Without a '#', find gives npos and substr keeps the whole line.
  std::istringstream in{std::string(line.substr(0, line.find('#')))};
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

int parseLayoutNumber(const std::string& word, int low, int high, int fileLine, const std::string& what) {
  // Four digits at most keep std::stoi within int. A bad word becomes -1, which fails the range
  // test only while low is 0 or more.
  const bool digits = !word.empty() && word.size() <= 4 && word.find_first_not_of("0123456789") == std::string::npos;
  const int value = digits ? std::stoi(word) : -1;
  if (value < low || value > high) {
    throw SourceError(
        fileLine, what + ": '" + word + "' is not a number in " + std::to_string(low) + ".." + std::to_string(high));
  }
  return value;
}

}  // namespace quill::tools
