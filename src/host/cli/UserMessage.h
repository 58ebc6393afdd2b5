// What the program has to tell its user (errors, notices, a usage text), in one
// place for every message: on standard error, as on Linux; on Windows, where
// the magazine is a GUI program, on the console it was started from (or the
// file or pipe its standard error leads to), else, started from the desktop,
// in a message box.
#pragma once

#include <string_view>

namespace quill {

// Notices and errors go where errors go; an answer the user asked for (--help,
// --version) goes to standard output.
enum class MessageKind { Notice, Error, Answer };

// Writes the message and a line end, or shows it in a box titled `title` that
// waits for its OK.
void tellUser(std::string_view message, MessageKind kind = MessageKind::Error, std::string_view title = "QUILL");

}  // namespace quill
