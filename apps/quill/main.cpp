// quill: the magazine in a window, with the PC it was written for emulated
// underneath. The magazine takes no arguments; its drive is the folder that
// holds the executable (where the build puts QUILLDAT.DAT and Music.mod).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "driver/MusicDriver.h"
#include "host/SdlHost.h"
#include "platform/Pc.h"
#include "shell/Magazine.h"

namespace {

std::filesystem::path magazineFolder(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0, error);
  return self.parent_path();
}

}  // namespace

int main(int /*argc*/, char** argv) try {
  quill::SdlHost host(magazineFolder(argv[0]));
  quill::MusicDriver musicDriver;  // the code behind the driver image's entries
  quill::Pc pc(host, quill::PcConfig{});
  pc.setFarCallTarget(&musicDriver);
  const int status = pc.run(quill::runMagazine);
  host.programEnded(status);
  return status;
} catch (const std::exception& error) {
  std::fprintf(stderr, "quill: %s\n", error.what());
  return 1;
}
