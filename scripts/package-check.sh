#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it: lintian with no error or
# warning, the AppStream metadata and the desktop entry valid, the binaries hardened, installed
# and removed in a root of its own leaving nothing, then unpacked into a scratch root and its
# quill-replay run from another folder: it must find its data in the package's share/quill,
# play the music and reach the menu.
#   scripts/package-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

rm -f "$build"/quill_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
package="$(ls "$build"/quill_*.deb)"
dpkg-deb --field "$package" Depends
dpkg -x "$package" "$work/root"

# lintian: any E: or W: tag fails (informational I: tags are shown, not counted).
lintian --tag-display-limit 0 "$package" >"$work/lintian.txt" 2>&1 || true
grep -v 'running with root privileges' "$work/lintian.txt" || true
if grep -qE '^[EW]: ' "$work/lintian.txt"; then fail "lintian reports errors or warnings"; fi

metainfo="$(ls "$work"/root/usr/share/metainfo/*.metainfo.xml)"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt" >&2; fail "appstreamcli rejects $(basename "$metainfo")"; }
if grep -qE '^[EW]: ' "$work/appstream.txt"; then cat "$work/appstream.txt" >&2; fail "appstreamcli warns"; fi
grep -q '<screenshot' "$metainfo" || fail "the AppStream metadata has no screenshot"

desktop="$work/root/usr/share/applications/quill.desktop"
desktop-file-validate "$desktop" >"$work/desktop.txt" 2>&1 || true
if [ -s "$work/desktop.txt" ]; then cat "$work/desktop.txt" >&2; fail "desktop-file-validate finds fault"; fi

for program in quill quill-replay quill-export; do
  binary="$work/root/usr/games/$program"
  [ -x "$binary" ] || fail "no /usr/games/$program"
  # Read whole before grep looks, so that an early match cannot cut readelf's pipe.
  header="$(readelf -h -d -l "$binary")"
  symbols="$(readelf --dyn-syms --wide "$binary")"
  grep -q 'DYN (' <<<"$header" || fail "$program is not position-independent"
  grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$header" || fail "$program is not bound at start (-z now)"
  grep -q GNU_RELRO <<<"$header" || fail "$program has no read-only relocations"
  grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "$program calls no fortified functions"
done

# Installed into a root of its own (its own dpkg database, the machine's left alone) and
# removed again: nothing of it may stay behind.
installed="$work/installed"
mkdir -p "$installed/var/lib/dpkg/info" "$installed/var/lib/dpkg/updates"
touch "$installed/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$installed" --log=/dev/null --force-script-chrootless)
"${dpkg_root[@]}" --force-depends -i "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
[ -x "$installed/usr/games/quill" ] || fail "dpkg -i installed no /usr/games/quill"
"${dpkg_root[@]}" -r quill >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r failed"; }
left="$(cd "$installed" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg*')"
[ -z "$left" ] || fail "dpkg -r left behind: $left"

printf '7000 key n\n7050 key Enter\n9000 snap menu\n9100 break\n' >"$work/tour.txt"
mkdir "$work/elsewhere"
status=0
(cd "$work/elsewhere" && "$work/root/usr/games/quill-replay" "$work/tour.txt" --out "$work/out") || status=$?
[ "$status" -eq 255 ] || fail "the unpacked quill-replay ended with $status, not 255"
grep -q '"op": "driverLoadModule", "args": \["Music.mod"\], "result": 0' "$work/out/trace.jsonl" ||
  fail "the unpacked quill-replay did not load the packaged music"
[ -s "$work/out/menu.png" ] || fail "no snap of the menu"
echo "package-check: $(basename "$package") is lintian-clean, its metadata valid, and it runs from its share/quill"
