#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a scratch
# root and runs the unpacked quill-replay from another folder: it must find its
# data in the package's share/quill, play the music and reach the menu.
#   scripts/package-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
package="$(ls "$build"/quill_*.deb)"
dpkg-deb --field "$package" Depends
dpkg -x "$package" "$work/root"

printf '7000 key n\n7050 key Enter\n9000 snap menu\n9100 break\n' >"$work/tour.txt"
mkdir "$work/elsewhere"
status=0
(cd "$work/elsewhere" && "$work/root/usr/bin/quill-replay" "$work/tour.txt" --out "$work/out") || status=$?
[ "$status" -eq 255 ] || { echo "package-check: the unpacked quill-replay ended with $status, not 255" >&2; exit 1; }
grep -q '"op": "driverLoadModule", "args": \["Music.mod"\], "result": 0' "$work/out/trace.jsonl" ||
  { echo "package-check: the unpacked quill-replay did not load the packaged music" >&2; exit 1; }
[ -s "$work/out/menu.png" ] || { echo "package-check: no snap of the menu" >&2; exit 1; }
echo "package-check: $(basename "$package") unpacks and runs from its share/quill"
