// quill_detached_start PROGRAM [ARGUMENT...]: starts PROGRAM as the desktop does, with no
// console and no standard handles, waits for it and exits with its status. The window test
// under Wine starts quill.exe so, for the message box it then shows instead of writing to
// standard error.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: quill_detached_start PROGRAM [ARGUMENT...]\n", stderr);
    return 64;
  }
  std::wstring commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // and every handle null
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &started)) {
    std::fprintf(stderr, "quill_detached_start: cannot start the program (error %lu)\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  return static_cast<int>(status);
}
