// The runner's script reader on any text: it parses or refuses with a
// ScriptError, and what it accepts keeps its promises (times in order, mouse
// positions in range, snap names that stay file names).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/virtual/ReplayScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)quill::quoteForMessage(text);
  try {
    const quill::ReplayScript script = quill::parseReplayScript(text);
    std::uint64_t previous = 0;
    for (const quill::ScriptCommand& command : script.commands) {
      if (command.timeUs < previous) std::abort();
      previous = command.timeUs;
      if (command.kind == quill::ScriptCommand::Kind::Mouse &&
          (command.mouseX < 0 || command.mouseX > 639 || command.mouseY < 0 || command.mouseY > 199)) {
        std::abort();
      }
      if (command.kind == quill::ScriptCommand::Kind::Snap && !quill::isValidSnapName(command.snapName)) std::abort();
    }
    if (script.lastTimeUs() != previous) std::abort();
  } catch (const quill::ScriptError&) {
  }
  return 0;
}
