// The console's line input on any key sequence (presses and releases of any
// scan code, extended or not, Ctrl and Shift included): the program reads
// characters and skips lines until the keys run out. Whatever the keys, every
// character read comes from a line of at most 126 characters ending in CR LF.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzHost.h"
#include "host/Host.h"
#include "platform/Console.h"
#include "platform/Pc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  quill::fuzz::FuzzHost host(bytes.empty() ? bytes : bytes.subspan(1));
  quill::Pc pc(host, {});
  // The first byte picks which reads the program makes: bit k set for skipLine at the k-th line.
  const std::uint8_t skips = bytes.empty() ? 0 : bytes[0];
  try {
    pc.run([&](quill::Pc& machine) {
      for (int line = 0;; ++line) {
        if (skips >> (line % 8) & 1) {
          machine.skipLine();
          continue;
        }
        std::size_t chars = 0;
        for (std::uint8_t ch = machine.readChar(); ch != '\n'; ch = machine.readChar()) {
          if (++chars > quill::Console::kMaxInputChars + 1) std::abort();
        }
      }
    });
  } catch (const quill::HostStop&) {
  }
  return 0;
}
