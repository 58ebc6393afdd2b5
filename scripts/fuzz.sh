#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer; libxmp instrumented too) and runs them.
#   scripts/fuzz.sh                  as CI runs it, the same every time: each target over its
#                                    committed corpus and the regression fixtures, then short
#                                    runs from fixed seeds; a finding is a fault of the change
#   scripts/fuzz.sh --long [SECONDS] random runs for a developer, SECONDS a target (3600)
# A long run starts from the committed seeds and keeps what it finds in $BUILD/corpus/<target>/,
# so a later run goes on from there. Whatever a run finds is mended, then its input is added to
# tests/fuzz/corpus/<target>/ (or, for modules, to tests/fixtures/modules/) with the fix.
# A crash, a memory error, undefined behaviour, a leak or an input that runs over 30 s fails the
# script; the input is left in $BUILD/crashes/<target>/. BUILD is build-fuzz, or $QUILL_FUZZ_BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=ci
seconds=3600
if [ "${1:-}" = --long ]; then
  mode=long
  seconds="${2:-3600}"
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--long [SECONDS]]" >&2
  exit 64
fi
build="${QUILL_FUZZ_BUILD:-build-fuzz}"
jobs="${JOBS:-$(nproc)}"
targets=(crunch driver_load module_load line_input text_drawing replay_script)
# The fixed seeds of CI's short runs, and the inputs each runs.
ci_seeds=(1 2 3)
ci_runs=10000

# Inputs that once found a fault, beside a target's corpus.
regressions() {
  case "$1" in
    module_load) echo tests/fixtures/modules ;;
  esac
}

# The packages the normal build needs, clang with its fuzzer run-time, and libxmp for it.
./scripts/dev.sh setup clang libclang-rt-14-dev
JOBS="$jobs" ./scripts/dev.sh libxmp fuzz >/dev/null

# The build runs instrumented tools (the content compilers); their leaks are not the fuzzers' concern.
CC=clang CXX=clang++ cmake -S . -B "$build" -DQUILL_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILL_LIBXMP_PREFIX="$PWD/build-deps/libxmp/fuzz"
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$jobs" --target quill_fuzzers

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
# CI's runs without address randomisation: the fuzzers learn the values the code compares,
# addresses among them, so only then does a seed give the same inputs every time.
fixed=(setarch "$(uname -m)" --addr-no-randomize)
"${fixed[@]}" true 2>/dev/null || fixed=()

# fuzz TARGET CORPUS... OPTIONS...: one libFuzzer run (CI's without address randomisation);
# false on a finding.
fuzz() {
  local target=$1 log="$build/$1.log" run=()
  shift
  [ "$mode" = ci ] && run=("${fixed[@]}")
  mkdir -p "$build/crashes/$target"
  if ! "${run[@]}" "$build/tests/fuzz/${target}_fuzzer" "$@" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$target/" 2>"$log"; then
    tail -n 60 "$log"
    return 1
  fi
  grep -E "^#[0-9]+.*(DONE|INITED)" "$log" | tail -n 1 || true
}

for target in "${targets[@]}"; do
  corpus=("tests/fuzz/corpus/$target")
  [ -n "$(regressions "$target")" ] && corpus+=("$(regressions "$target")")
  if [ "$mode" = long ]; then
    mkdir -p "$build/corpus/$target"
    echo "== ${target}_fuzzer for ${seconds} s"
    fuzz "$target" "$build/corpus/$target" "${corpus[@]}" -max_total_time="$seconds" || failed+=("$target")
    continue
  fi
  echo "== ${target}_fuzzer: its corpus and regressions, then seeds ${ci_seeds[*]} for $ci_runs inputs each"
  fuzz "$target" "${corpus[@]}" -runs=0 || { failed+=("$target"); continue; }
  for seed in "${ci_seeds[@]}"; do
    # New inputs go to a scratch folder, so that every run starts from the committed ones.
    scratch="$(mktemp -d)"
    fuzz "$target" "$scratch" "${corpus[@]}" -seed="$seed" -runs="$ci_runs" -reload=0 || failed+=("$target (seed $seed)")
    rm -rf "$scratch"
  done
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs in $build/crashes/)" >&2
  exit 1
fi
if [ "$mode" = long ]; then
  echo "fuzzing: ${#targets[@]} targets ran ${seconds} s each without a finding"
else
  echo "fuzzing: ${#targets[@]} targets, their corpora and ${#ci_seeds[*]} seeded runs of $ci_runs inputs, without a finding"
fi
