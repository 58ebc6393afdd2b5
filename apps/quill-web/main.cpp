// quill-web: the magazine in a browser page (the emscripten build). The page
// (index.html, quill-page.js) has already fetched QUILLDAT.DAT and Music.mod
// into the module's file system, into the folder that is the magazine's drive;
// a file the server did not have is simply not there, as on a disk.
//
// With ?trace in the page's address, the run's trace lines (as quill-replay's
// trace.jsonl, timed by the page's clock) are kept in the page's quillTrace.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "driver/MusicDriver.h"
#include "host/web/WebHost.h"
#include "platform/Pc.h"
#include "shell/Magazine.h"

namespace {

constexpr const char* kDrive = "/drive";

EM_JS(int, pageTraceWanted, (), { return Module.quillPage.traceWanted() ? 1 : 0; });
// The page's ?sound= (card, speaker-slow, speaker-fast), or "", into the buffer.
EM_JS(void, pageSoundAnswer, (char* out, int size), { stringToUTF8(Module.quillPage.soundAnswer(), out, size); });
EM_JS(void, pageTraceLine, (const char* text, int length), { Module.quillPage.traceLine(UTF8ToString(text, length)); });

class PageTrace final : public quill::TraceSink {
 public:
  void traceLine(std::string_view jsonLine) override {
    pageTraceLine(jsonLine.data(), static_cast<int>(jsonLine.size()));
  }
};

}  // namespace

int main() try {
  PageTrace trace;
  char answer[32] = {};
  pageSoundAnswer(answer, sizeof answer);
  quill::WebHost host(kDrive, quill::parseSoundAnswer(answer));
  quill::MusicDriver musicDriver;  // the code behind the driver image's entries
  quill::PcConfig config;
  config.trace = pageTraceWanted() ? &trace : nullptr;
  quill::Pc pc(host, config);
  pc.setFarCallTarget(&musicDriver);
  const int status = pc.run([&host](quill::Pc& machine) {
    host.showStartScreen();
    quill::runMagazine(machine);
  });
  host.programEnded(status);
  return status;
} catch (const std::exception& error) {
  std::fprintf(stderr, "quill: %s\n", error.what());
  return 1;
}
