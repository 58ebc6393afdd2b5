#include "host/cli/UserMessage.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <string>

namespace quill {
namespace {

#ifdef _WIN32

// Whether standard error leads somewhere to be read: a handle the program was
// given (a console, a file, a pipe), or the console of the program that
// started it, joined once. A GUI program started from the desktop has neither.
bool hasStandardError() {
  static const bool found = [] {
    const HANDLE given = GetStdHandle(STD_ERROR_HANDLE);
    if (given != nullptr && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    return std::freopen("CONOUT$", "w", stderr) != nullptr && std::freopen("CONOUT$", "w", stdout) != nullptr;
  }();
  return found;
}

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
  return text;
}

#endif

}  // namespace

void tellUser(std::string_view message, MessageKind kind, std::string_view title) {
#ifdef _WIN32
  if (!hasStandardError()) {
    const UINT icon = kind == MessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION;
    MessageBoxW(nullptr, wide(message).c_str(), wide(title).c_str(), MB_OK | icon | MB_SETFOREGROUND);
    return;
  }
#else
  (void)title;
#endif
  std::FILE* stream = kind == MessageKind::Answer ? stdout : stderr;
  std::fwrite(message.data(), 1, message.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace quill
