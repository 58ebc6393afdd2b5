#!/usr/bin/env bash
# quill.exe under Wine, on the X display of the caller (xvfb-run): its window opens, the keys
# of xdotool answer the sound question and open the review screens from the menu, and F12
# saves a screenshot in Pictures\QUILL that has the pixels of the same screen as the Linux
# build's quill-replay draws it (in the same phase of its blinking line); closing the window,
# and in a second run Ctrl+Break, end it with the break's status.
# Started as from the desktop, with no console, it shows its messages in a message box.
#   window-under-wine.sh WINDOWS_BUILD_DIR NATIVE_QUILL_REPLAY WORK_DIR
# Wine's prefix is WINEPREFIX (made by the caller), its Pictures folder under HOME.
set -euo pipefail
quill_exe="$1/apps/quill.exe" detached_start="$1/tests/quill_detached_start.exe" native_replay="$2" work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
trace="$work/window-trace.jsonl"
quill=""

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds="$1" deadline
  shift
  deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: waited ${seconds}s for: $*" >&2
      return 1
    fi
    sleep 0.1
  done
}
traced() { grep -qF "$1" "$trace" 2>/dev/null; }
traced_count_at_least() { [ "$(grep -cF "$1" "$trace" 2>/dev/null || true)" -ge "$2" ]; }
window_id() { xdotool search --name '^QUILL' 2>/dev/null | head -n1; }
has_window() { [ -n "$(window_id)" ]; }
pictures="$(winepath -u 'C:\users' 2>/dev/null)/$(whoami)/Pictures/QUILL"
rm -rf "$pictures"

# Starts quill.exe, its trace in $trace.
start_quill() {
  rm -f "$trace"
  QUILL_TRACE="$(winepath -w "$trace")" wine "$quill_exe" >"$work/window-stderr.txt" 2>&1 &
  quill=$!
}
# Waits for quill.exe to end; fails unless with status $1.
ended_with() {
  local status=0
  wait "$quill" || status=$?
  [ "$status" -eq "$1" ] || { echo "FAIL: quill.exe ended with status $status after $2, not $1" >&2; exit 1; }
}
trap 'kill "$quill" 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT

start_quill

wait_for 60 has_window
wait_for 60 traced 'Are you using a PC Speaker? Y/N?'
window="$(window_id)"
xdotool windowfocus --sync "$window"
xdotool key n Return
wait_for 30 traced '"showImage", "args": ["menuPicture"]'
for press in 1 2 3 4 5 6; do
  xdotool key Down
  wait_for 10 traced_count_at_least '"readKeyCode"' "$press"
done
xdotool key Return
wait_for 30 traced '"uncrunchScreen", "args": ["review1"]'

# The replay stops at its time limit, the program still running: status 124.
status=0
"$native_replay" "$here/review-screen.replay" --out "$work/linux-review" --no-trace --until 10400 >/dev/null || status=$?
[ "$status" -eq 124 ] || { echo "FAIL: the native quill-replay ended with status $status" >&2; exit 1; }

# The screen drawn reaches the window at its next frame: F12 until a screenshot (a new file
# each time, complete once the window's title names it) shows the review screen, for 30 s.
same="" shots=0 deadline=$((SECONDS + 30))
while [ -z "$same" ] && [ "$SECONDS" -lt "$deadline" ]; do
  shots=$((shots + 1))
  shot="$(printf 'quill-%04d.png' "$shots")"
  xdotool key F12
  wait_for 30 test -f "$pictures/$shot"
  wait_for 30 bash -c "xdotool getwindowname $window | grep -qF $shot"
  for phase in on off; do
    differing="$(compare -metric AE "$pictures/$shot" "$work/linux-review/blink-$phase.png" null: 2>&1 || true)"
    [ "$differing" = 0 ] && same="$phase"
    echo "$shot, blinking line $phase: $differing pixels differ"
  done
done
[ -n "$same" ] || { echo "FAIL: the F12 screenshot under Wine differs from the Linux build's review screen" >&2; exit 1; }

# Closing the window (Alt+F4, Windows' own close) in the review screen ends the magazine as a
# break does, with "^C" and status 255, as on Linux (a key there would show the next screen).
xdotool key alt+F4
wait_for 30 traced '"op": "exit", "status": 255'
traced '"uncrunchScreen", "args": ["review2"]' && { echo "FAIL: Alt+F4 was taken for a key" >&2; exit 1; }
ended_with 255 "closing its window"

# Ctrl+Break at the sound question stops it too; its last screen stays until a key. (Wine
# gives SDL no key at all for X's Ctrl+Pause; Ctrl+Scroll Lock, the other break key, it passes.)
start_quill
wait_for 60 traced 'Are you using a PC Speaker? Y/N?'
xdotool windowfocus --sync "$(window_id)"
xdotool key ctrl+Scroll_Lock
wait_for 30 traced '"op": "exit", "status": 255'
kill -0 "$quill" || { echo "FAIL: quill.exe went before its last screen had a key" >&2; exit 1; }
xdotool key space
ended_with 255 "Ctrl+Break"

# Started with no console and no standard error, the message that the trace cannot be written
# comes in a box, which holds the program until its OK: the box is the only window titled
# QUILL, message-sized, and the magazine's own (at least 640 wide) opens after the OK.
window_width() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p'; }
QUILL_TRACE='Z:\no\such\folder\trace.jsonl' wine "$detached_start" "$(winepath -w "$quill_exe")" >"$work/detached-wine.txt" 2>&1 &
quill=$!
wait_for 60 has_window
box="$(window_id)"
[ "$(window_width "$box")" -lt 640 ] || { echo "FAIL: no message box; a window $(window_width "$box") wide" >&2; exit 1; }
xdotool windowfocus --sync "$box"
xdotool key Return
magazine_window() { local id; id="$(window_id)"; [ -n "$id" ] && [ "$id" != "$box" ] && [ "$(window_width "$id")" -ge 640 ]; }
wait_for 60 magazine_window
echo "PASS: quill.exe under Wine reached the review screens by keys, its F12 screenshot has the Linux build's pixels, closing its window or Ctrl+Break ended it with status 255, and started from the desktop it showed its message in a box"
