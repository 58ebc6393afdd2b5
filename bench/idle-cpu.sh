#!/usr/bin/env bash
# The CPU an idle magazine costs in a real window: at the sound set-up prompt
# (text mode, only the cursor blinks), at the main menu (the arrow moves
# every pass, so the picture changes each frame) and on the editorial's first
# page (the meters are redrawn on every pass of its loop), and at the menu
# with the window minimised (unmapped, as a window manager iconifies it).
#
#   bench/idle-cpu.sh [QUILL [SNAP_DIR]]
#
# QUILL is the built magazine (default: build/apps/quill of this tree). It runs
# on a private Xvfb with SDL's dummy audio; keys come from xdotool. With
# SNAP_DIR, a picture of the window is saved as each measure starts, to show
# what was measured. The CPU time is the run time of all the process's threads
# from /proc/PID/task/*/schedstat (to the nanosecond; utime+stime from
# /proc/PID/stat, to the clock tick, where the kernel keeps no schedstat); the
# wake-ups are the threads' voluntary context switches, each a sleep that
# ended; the X server's own share is printed beside. IDLE_CPU_SECONDS sets the
# length of each measure but the dialogue's (default 10).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
quill="$(realpath -m "${1:-$here/build/apps/quill}")"
snaps="${2:-}"
[ -x "$quill" ] || { echo "idle-cpu.sh: no program at $quill" >&2; exit 64; }
for tool in Xvfb xdotool getconf; do
  command -v "$tool" >/dev/null || { echo "idle-cpu.sh: $tool is missing" >&2; exit 69; }
done
[ -z "$snaps" ] || { command -v import >/dev/null && mkdir -p "$snaps"; } ||
  { echo "idle-cpu.sh: SNAP_DIR needs imagemagick's import" >&2; exit 69; }

readonly DIALOGUE_UP_S=7   # the welcome takes some 6.1 s
readonly DIALOGUE_MEASURE_S=5
readonly MENU_AFTER_ANSWER_S=3  # the menu is up some 1.2 s after the answer
readonly MENU_MEASURE_S="${IDLE_CPU_SECONDS:-10}"
readonly PAGE_AFTER_ENTER_S=2
readonly PAGE_MEASURE_S="${IDLE_CPU_SECONDS:-10}"
readonly MENU_AFTER_ESC_S=1
readonly FAREWELL_S=8
readonly END_TIMEOUT_S=10
ticks_per_s="$(getconf CLK_TCK)"

work="$(mktemp -d)"
xvfb_pid=""
quill_pid=""
cleanup() {
  for pid in $quill_pid $xvfb_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "idle-cpu.sh: $*" >&2
  [ -s "$work/quill.log" ] && sed 's/^/  quill: /' "$work/quill.log" >&2
  exit 1
}

now_ns() { date +%s%N; }
# The run time of all a process's threads in ns, from schedstat, or else
# utime+stime in clock ticks made ns (the fields after the name's ")").
cpu_ns() {
  if cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { if (NR == 0) exit 1; print ns }'; then
    return 0
  fi
  local stat
  stat="$(cat "/proc/$1/stat")" || return 1
  stat="${stat##*) }"
  awk -v hz="$ticks_per_s" '{ printf "%.0f\n", ($12 + $13) * 1e9 / hz }' <<<"$stat"
}
# The voluntary context switches of all a process's threads.
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
seconds_since_start() { echo $(( ($(now_ns) - start_ns) / 1000000000 )); }
sleep_until_s() {
  local wait_ns=$(( start_ns + $1 * 1000000000 - $(now_ns) ))
  [ "$wait_ns" -le 0 ] || sleep "$(awk -v ns="$wait_ns" 'BEGIN { printf "%.3f", ns / 1e9 }')"
}
snap() { [ -z "$snaps" ] || import -display "$display" -window "$window" "$snaps/$1.png"; }

# Measures both processes over `seconds` and prints "LABEL: X% of one core".
measure() {
  local label=$1 seconds=$2
  kill -0 "$quill_pid" 2>/dev/null || fail "quill ended before the $label measure"
  local q0 x0 w0 t0 q1 x1 w1 t1
  q0="$(cpu_ns "$quill_pid")"; x0="$(cpu_ns "$xvfb_pid")"; w0="$(wakeups "$quill_pid")"; t0="$(now_ns)"
  sleep "$seconds"
  q1="$(cpu_ns "$quill_pid")" || fail "quill ended during the $label measure"
  x1="$(cpu_ns "$xvfb_pid")"; w1="$(wakeups "$quill_pid")"; t1="$(now_ns)"
  awk -v l="$label" -v s="$seconds" -v q=$((q1 - q0)) -v x=$((x1 - x0)) -v n=$((w1 - w0)) -v ns=$((t1 - t0)) \
    'BEGIN { printf "%s: %.2f%% of one core over %d s, %.0f wake-ups/s (Xvfb: %.2f%%)\n", l, 100 * q / ns, s, n * 1e9 / ns, 100 * x / ns }'
}

# A private X server on the first free display; it writes the display's number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY="$display"

start_ns="$(now_ns)"
SDL_AUDIODRIVER=dummy "$quill" >"$work/quill.log" 2>&1 &
quill_pid=$!

window="$(timeout 10 xdotool search --sync --onlyvisible --name '^QUILL$' | head -n1)" ||
  fail "no window titled QUILL appeared"
xdotool windowfocus --sync "$window"

sleep_until_s "$DIALOGUE_UP_S"
snap dialogue
measure "dialogue idle" "$DIALOGUE_MEASURE_S"
xdotool key n Return

sleep_until_s $(( $(seconds_since_start) + MENU_AFTER_ANSWER_S ))
snap menu
measure "menu idle" "$MENU_MEASURE_S"

xdotool key Return
sleep "$PAGE_AFTER_ENTER_S"
snap page
measure "article page" "$PAGE_MEASURE_S"
xdotool key Escape
sleep "$MENU_AFTER_ESC_S"

# Minimised: a window manager unmaps an iconified window; nothing is presented.
xdotool windowunmap --sync "$window"
sleep "$MENU_AFTER_ESC_S"
measure "menu minimised" "$MENU_MEASURE_S"
xdotool windowmap --sync "$window"
sleep "$MENU_AFTER_ESC_S"

xdotool key Escape
sleep "$FAREWELL_S"
snap farewell
# The last screen stays until a key is pressed.
xdotool key space
for _ in $(seq $(( END_TIMEOUT_S * 10 ))); do kill -0 "$quill_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$quill_pid" 2>/dev/null && fail "quill did not end after the farewell"
status=0
wait "$quill_pid" || status=$?
quill_pid=""
[ "$status" -eq 0 ] || fail "quill ended with status $status"
