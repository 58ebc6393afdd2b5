#!/usr/bin/env bash
# The C and C++ sources in the house style of .clang-format (Debian 12's clang-format 14).
#   scripts/format.sh           rewrite every source in place
#   scripts/format.sh --check   change nothing; list what differs and fail if anything does
# The issue's programming listing (content/listing.c) is content shown as written, not code
# of ours, and is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || {
  echo "format.sh: clang-format is missing (./scripts/dev.sh test installs it)" >&2
  exit 69
}
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v '^content/listing\.c$')
case "${1:-}" in
  "") clang-format -i "${sources[@]}" ;;
  --check)
    findings="$(clang-format --dry-run -Werror "${sources[@]}" 2>&1)" && exit 0
    grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$findings" | cut -d: -f1,2 | sort -u -t: -k1,1 |
      sed 's/^/not in the house style: /' >&2
    echo "scripts/format.sh rewrites them." >&2
    exit 1
    ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 64 ;;
esac
