#!/usr/bin/env bash
# Snaps every page of the graphic articles through the headless runner, so an
# editor can read the issue's pages as a reader sees them.
#
#   tools/article-pictures.sh QUILL_REPLAY LAYOUT OUT_DIR
#
# The sections and their page counts come from the layout (content/articles.layout).
# OUT_DIR receives SECTION-pN.png for every page, at 320x200 and at 4x.
set -euo pipefail

replay="$1"
layout="$2"
out="$3"
for tool in "$replay"; do [ -x "$tool" ] || { echo "article-pictures.sh: no program at $tool" >&2; exit 64; }; done
[ -r "$layout" ] || { echo "article-pictures.sh: cannot read $layout" >&2; exit 66; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The menu is up some 8.2 s in with the arrow at section 1; a fade takes
# about 0.6 s, so a section's first page stands one second after its Enter.
awk '
  function at(command) { printf "%d %s\n", ms, command }
  BEGIN { print "7000 key n"; print "7050 key Enter"; ms = 9000; row = 1 }
  $1 == "section" { id[++sections] = $2; name[sections] = $3 }
  $1 == "page" { pages[sections] = $2 }
  END {
    for (s = 1; s <= sections; ++s) {
      for (; row < id[s]; ++row) { at("key Down"); ms += 50 }
      at("key Enter"); ms += 1000
      for (p = 1; p <= pages[s]; ++p) {
        if (p > 1) { at("key Down"); ms += 100 }
        at("snap " name[s] "-p" p); ms += 50
      }
      at("key Esc"); ms += 1000
    }
    at("break")
  }' "$layout" >"$work/script.txt"

"$replay" "$work/script.txt" --out "$work/out" --no-trace >"$work/log" 2>&1 || {
  status=$?
  # A Ctrl-Break ends the tour: status 255 is its end.
  [ "$status" -eq 255 ] || { cat "$work/log" >&2; exit "$status"; }
}
for snap in "$work"/out/*.png; do
  base="$(basename "$snap" .png)"
  cp "$snap" "$out/$base.png"
  if command -v convert >/dev/null; then convert "$snap" -filter point -resize 400% "$out/$base-4x.png"; fi
done
echo "article-pictures.sh: $(ls "$work"/out/*.png | wc -l) pages in $out"
