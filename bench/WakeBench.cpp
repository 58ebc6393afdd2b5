// What a wake-up costs on this machine: a thread that does nothing but sleep
// in ppoll, as the SDL host's waits do, a given number of times a second.
// Its CPU time over the wall time is the least any program pays for that many
// wake-ups here; in a virtual machine it moves with the host's load, and the
// magazine's figures move with it. Prints one JSON line:
//
//   {"hz": N, "wakeups": W, "seconds": S, "cpu_pct": P, "us_per_wakeup": U}
//
//   quill_wake_bench [--hz N] [--seconds S]
#include <poll.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

struct Options {
  long hz = 100;
  double seconds = 5.0;
};

std::optional<double> positive(const char* text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !(value > 0)) return std::nullopt;
  return value;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc || (flag != "--hz" && flag != "--seconds")) return std::nullopt;
    const std::optional<double> value = positive(argv[++i]);
    if (!value) return std::nullopt;
    if (flag == "--hz") {
      if (*value > 100'000) return std::nullopt;
      options.hz = static_cast<long>(*value);
      if (options.hz < 1) return std::nullopt;
    } else {
      options.seconds = *value;
    }
  }
  return options;
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: quill_wake_bench [--hz N (1-100000)] [--seconds S]\n");
    return 2;
  }
#ifdef __linux__
  // As the SDL host's thread: its sleeps end when asked.
  prctl(PR_SET_TIMERSLACK, 1UL);
#endif
  const long wakeups = static_cast<long>(options->seconds * static_cast<double>(options->hz));
  const long intervalNs = 1'000'000'000L / options->hz;
  const timespec interval{intervalNs / 1'000'000'000L, intervalNs % 1'000'000'000L};
  const double cpuBefore = threadCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  for (long i = 0; i < wakeups; ++i) ppoll(nullptr, 0, &interval, nullptr);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const double cpu = threadCpuSeconds() - cpuBefore;
  std::printf("{\"hz\": %ld, \"wakeups\": %ld, \"seconds\": %.3f, \"cpu_pct\": %.4f, \"us_per_wakeup\": %.2f}\n",
              options->hz, wakeups, wall, 100.0 * cpu / wall, wakeups > 0 ? 1e6 * cpu / wakeups : 0.0);
  return 0;
}
