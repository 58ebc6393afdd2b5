#!/usr/bin/env bash
# Runs every scenario test (the whole-issue tour among them) on two builds'
# quill-replay and compares what each run left: trace.jsonl, the snaps (PNG,
# text and attribute dumps) and the exit status, byte for byte.
#   bench/compare-builds.sh OLD_QUILL_REPLAY [NEW_QUILL_REPLAY] [SCENARIO_TESTS]
# The tests themselves are this checkout's (build/tests/scenario/quill_scenario_tests by
# default); only the program they run changes. Runs killed on purpose
# (their folders end in -killed) stop at a moment the test picks by the
# clock, so their traces are compared only up to the shorter one.
# Exit status 0 when every run matches.
set -euo pipefail
cd "$(dirname "$0")/.."
old="${1:?usage: bench/compare-builds.sh OLD_QUILL_REPLAY [NEW_QUILL_REPLAY] [SCENARIO_TESTS]}"
new="${2:-build/apps/quill-replay}"
tests="${3:-build/tests/scenario/quill_scenario_tests}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for side in old new; do
  program="$old"
  [ "$side" = new ] && program="$new"
  QUILL_SCENARIO_REPLAY="$(realpath "$program")" QUILL_SCENARIO_KEEP="$work/$side" \
    "$tests" >"$work/$side.log" 2>&1 || echo "note: some scenario tests failed on the $side build (see below)"
  grep -E '^\[  FAILED  \]' "$work/$side.log" | sort -u | sed "s/^/  $side: /" || true
done

runs=0
differ=0
for folder in "$work"/new/*/; do
  name="$(basename "$folder")"
  runs=$((runs + 1))
  if [ ! -d "$work/old/$name" ]; then
    echo "only in the new build's runs: $name"
    differ=$((differ + 1))
    continue
  fi
  for file in $(cd "$folder" && find . -type f ! -name stderr.txt | sort); do
    a="$work/old/$name/$file"
    b="$folder/$file"
    if [[ "$name" == *-killed && "$file" == */trace.jsonl ]]; then
      lines=$(($(wc -l <"$a") < $(wc -l <"$b") ? $(wc -l <"$a") : $(wc -l <"$b")))
      [ "$lines" -gt 0 ] && lines=$((lines - 1))  # the last line may be cut short
      cmp -s <(head -n "$lines" "$a") <(head -n "$lines" "$b") && continue
    elif [[ "$name" == *-killed ]]; then
      continue  # snaps of a run killed at a clock's moment: which exist varies
    else
      cmp -s "$a" "$b" 2>/dev/null && continue
    fi
    echo "differs: $name/$file"
    differ=$((differ + 1))
  done
done
old_runs=$(find "$work/old" -mindepth 1 -maxdepth 1 -type d | wc -l)
echo "compared $runs runs of the new build with $old_runs of the old: $differ differences"
[ "$differ" -eq 0 ] && [ "$runs" -eq "$old_runs" ] && [ "$runs" -gt 0 ]
