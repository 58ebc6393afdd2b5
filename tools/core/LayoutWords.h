// The words of a layout file's line and its bounded numbers, as the content
// layouts (articles.layout, listing.layout) write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill::tools {

// The words of a line, up to a '#' that starts a comment.
std::vector<std::string> layoutWords(std::string_view line);

// A decimal number in low..high; throws SourceError(fileLine, "WHAT: 'WORD' is not a number
// in LOW..HIGH") otherwise.
int parseLayoutNumber(const std::string& word, int low, int high, int fileLine, const std::string& what);

}  // namespace quill::tools
