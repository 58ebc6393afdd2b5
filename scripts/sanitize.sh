#!/usr/bin/env bash
# Builds the tests with sanitizers and runs them; a finding stops the program that meets it, so
# its test fails.
#   asan: AddressSanitizer with UndefinedBehaviorSanitizer (and LeakSanitizer), every test
#   tsan: ThreadSanitizer, the unit and window tests (the driver's and SDL's audio threads)
#   (the long run's memory check excepted: it runs in the plain suite)
#   scripts/sanitize.sh [asan|tsan]    both by default, into build-sanitize/ (or $SANITIZE_BUILD_DIR)
# Suppressions, each with its reason, are in tests/sanitizers/.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/dev.sh setup libasan8 libubsan1 libtsan2

root=${SANITIZE_BUILD_DIR:-build-sanitize}
suppressions=$PWD/tests/sanitizers
jobs=${JOBS:-$(nproc)}
# Only what the tests need: the test programs (they depend on quill and quill-replay) and the
# magazine's two data files. No benchmarks, no picture tools.
common_targets=(quill_unit_tests quill_sdl_host_tests quill_window_tests quill_data_file quill_music)

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$suppressions/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp

# sanitized_tests NAME SANITIZERS LIBXMP TARGET...: configure with the libxmp of that toolchain
# (scripts/dev.sh libxmp), build the targets, run every test.
sanitized_tests() {
  local dir=$root/$1 sanitizers=$2 libxmp=$PWD/build-deps/libxmp/$3
  shift 3
  echo "== $sanitizers: $dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_SANITIZE="$sanitizers" -DQUILL_LIBXMP_PREFIX="$libxmp"
  cmake --build "$dir" -j "$jobs" --target "$@"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" -E "$not_sanitized"
}

# Two tests measure the program's cost, which the sanitizers change: the long run checks that
# memory does not grow (ASan holds freed blocks back to catch their use), the minimised window
# that the process takes little of a core (ThreadSanitizer slows every access many times). They
# run in the plain suite.
not_sanitized='^(SoakShort|QuillWindowTest\.AMinimisedWindowPresentsNothing.*)$'


which=${1:-both}
case "$which" in
  asan | tsan | both) ;;
  *)
    echo "usage: $0 [asan|tsan]" >&2
    exit 64
    ;;
esac
# (if, not &&: set -e does not reach into a function called on the left of &&)
if [ "$which" != tsan ]; then
  # libxmp instrumented too, so that a memory error inside it is seen where it happens
  ./scripts/dev.sh libxmp asan >/dev/null
  sanitized_tests asan address,undefined asan "${common_targets[@]}" quill_scenario_tests
fi
if [ "$which" != asan ]; then
  sanitized_tests tsan thread native "${common_targets[@]}"
fi
