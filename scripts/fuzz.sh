#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS, one after the other.
#   scripts/fuzz.sh          60 s a target, as CI runs it
#   scripts/fuzz.sh 3600     a full run: an hour a target
# Each target starts from its seeds in tests/fuzz/corpus/<target>/ and keeps
# what it finds in $BUILD/corpus/<target>/, so a later run goes on from there.
# A crash, a memory error, undefined behaviour, a leak or an input that runs
# over 30 s fails the script; the input is left in $BUILD/crashes/<target>/.
# BUILD is build-fuzz, or $QUILL_FUZZ_BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${QUILL_FUZZ_BUILD:-build-fuzz}"
targets=(crunch driver_load module_load line_input text_drawing replay_script)

# The packages the normal build needs, and clang with its fuzzer run-time.
./scripts/dev.sh setup clang libclang-rt-14-dev

# The build runs instrumented tools (the content compilers); their leaks are not the fuzzers' concern.
CC=clang CXX=clang++ cmake -S . -B "$build" -DQUILL_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$(nproc)" --target quill_fuzzers

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/crashes/$target"
  echo "== ${target}_fuzzer for ${seconds} s"
  if ! "$build/tests/fuzz/${target}_fuzzer" "$build/corpus/$target" "tests/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$target/" 2>"$build/$target.log"; then
    failed+=("$target")
    tail -n 60 "$build/$target.log"
  fi
  grep -E "^(Done|stat::peak_rss_mb)" "$build/$target.log" || true
  grep -E "^#[0-9]+.*(DONE|INITED)" "$build/$target.log" | tail -n 1 || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in $build/crashes/)" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets ran ${seconds} s each without a finding"
