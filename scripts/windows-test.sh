#!/usr/bin/env bash
# Tests the Windows edition (built by scripts/windows-build.sh into build-windows/) under Wine,
# on an Xvfb display of its own: the zip's contents; the cross-built unit and scenario suites
# (ctest, one Wine process a suite); the whole-issue tour through quill-replay.exe, whose trace,
# snaps and WAV must be the bytes the Linux build (build/) writes; and quill.exe's window, reached
# by keys, its F12 screenshot compared with the Linux build's pixels.
#   JOBS=N   parallel ctest jobs
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
out="$PWD/build-windows"

# All of it on one Xvfb display: Wine's desktop process starts with the first program and
# keeps the display it found.
if [ -z "${QUILL_WINE_XVFB:-}" ]; then
  exec env QUILL_WINE_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

# Wine in a prefix and home of its own, asking to download nothing (no Mono, no Gecko).
work="$(mktemp -d)"
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" HOME="$work/home" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
mkdir -p "$HOME"
wine wineboot -i >/dev/null 2>&1

check_zip() {
  local expected=(Music.mod QUILLDAT.DAT README.txt licences/ licences/SDL2.txt licences/libpng.txt
                  licences/libxmp.txt licences/zlib.txt quill-export.exe quill-replay.exe quill.exe)
  [ -f LICENSE ] && expected+=(LICENSE.txt)
  python3 - "$out/quill-windows-x64.zip" "${expected[@]}" <<'PYTHON'
import sys, zipfile
names = sorted(zipfile.ZipFile(sys.argv[1]).namelist())
expected = sorted(sys.argv[2:])
if names != expected:
    sys.exit(f"FAIL: the zip holds {names}, not {expected}")
print(f"PASS: the zip holds {len(names)} entries: {' '.join(names)}")
PYTHON
}

# The tour on both builds: every byte of the trace, the snaps and the WAV the same.
check_tour() {
  build/apps/quill-replay tests/tour/issue-tour.replay --out "$work/tour-linux" --wav "$work/tour-linux.wav" >/dev/null
  wine "$out/apps/quill-replay.exe" "$(winepath -w tests/tour/issue-tour.replay)" \
    --out "$(winepath -w "$work/tour-windows")" --wav "$(winepath -w "$work/tour-windows.wav")" >/dev/null
  diff -r "$work/tour-linux" "$work/tour-windows"
  cmp "$work/tour-linux.wav" "$work/tour-windows.wav"
  echo "PASS: the tour's trace, $(ls "$work/tour-linux" | grep -c '\.png$') snaps and WAV are the same bytes under Wine as on Linux"
}

check_zip
check_tour
ctest --test-dir "$out" --output-on-failure -j "$jobs"
tests/windows/window-under-wine.sh "$out" build/apps/quill-replay "$work"
