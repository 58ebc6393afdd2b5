// What libxmp holds at most while it loads each module named, by the load budget's own
// counter (patches/libxmp/0015): the figures behind the driver's budget in
// docs/music-player.md. One line a file: the load's result (0, or libxmp's error), the file's
// bytes, the peak bytes, their ratio, the format libxmp names, the file.
//   quill_load_peak [--limit BYTES] FILE...    (no limit by default)
#include <xmp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void measure(const char* path, long limitBytes) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const xmp_context context = xmp_create_context();
  xmp_set_load_limit(context, limitBytes);
  const long size = static_cast<long>(bytes.size());
  const int result = size > 0 ? xmp_load_module_from_memory(context, bytes.data(), size) : -XMP_ERROR_INVALID;
  const long peak = xmp_get_load_peak(context);
  std::string format = "-";
  if (result == 0) {
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    format = info.mod->type;
    xmp_release_module(context);
  }
  std::printf("%d\t%ld\t%ld\t%.1f\t%s\t%s\n", result, size, peak,
              size > 0 ? static_cast<double>(peak) / static_cast<double>(size) : 0.0, format.c_str(), path);
  xmp_free_context(context);
}

}  // namespace

int main(int argc, char** argv) {
  long limitBytes = 0;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--limit") {
    limitBytes = std::strtol(argv[2], nullptr, 10);
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [--limit BYTES] FILE...\n", argv[0]);
    return 64;
  }
  for (int i = first; i < argc; ++i) measure(argv[i], limitBytes);
  return 0;
}
