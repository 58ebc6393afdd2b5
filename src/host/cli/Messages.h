// Text from the user quoted for the programs' messages, so that a message stays one line
// and says exactly what was given.
#pragma once

#include <string>
#include <string_view>

namespace quill {

// Text from the user for an error message: in double quotes, at most 60
// characters of it (then "..." after the quotes), control bytes, quotes and
// backslashes escaped as \t, \xNN, \" and so on.
std::string quoteForMessage(std::string_view text);

}  // namespace quill
