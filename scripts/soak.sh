#!/usr/bin/env bash
# The long run: the whole-issue tour repeated for HOURS of virtual time (default 8)
# on the runner in build/, with memory, music, meters and the menu's arrow checked
# as it goes (scripts/soak.py). Needs python3 and ffmpeg.
#   scripts/soak.sh [HOURS] [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
hours="${1:-8}"
work="${2:-build/soak}"
minutes=$(python3 -c "import sys; print(float(sys.argv[1]) * 60)" "$hours")
exec python3 scripts/soak.py --replay build/apps/quill-replay --minutes "$minutes" --work "$work" --sample-every 1
