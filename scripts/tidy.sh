#!/usr/bin/env bash
# clang-tidy over the product's own sources (src, driver, apps, tools) with the checks of
# .clang-tidy; any finding fails. Uses a build folder of its own for the compile commands.
#   scripts/tidy.sh [BUILD_DIR]    (default build-tidy)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-tidy}"
jobs="${JOBS:-$(nproc)}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The generated content tables must exist for the sources that include them.
cmake --build "$build" -j "$jobs" --target quill_content >/dev/null
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$PWD" <<'PY'
import json, sys
top = sys.argv[2] + "/"
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if path.startswith(top) and path[len(top):].split("/")[0] in ("src", "driver", "apps", "tools"):
        print(path)
PY
)
run-clang-tidy -p "$build" -j "$jobs" -quiet "${sources[@]}"
