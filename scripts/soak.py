#!/usr/bin/env python3
"""A long run of quill-replay on the whole-issue tour, repeated: checks that
memory stays flat, that the music keeps coming, that the meters keep moving
and that the menu's arrow keeps its 25-pass cycle.

    scripts/soak.py --replay build/apps/quill-replay --minutes 480 [--work DIR]

The script it runs is the tour's start-up, then the tour's visit to every
section (page turns and the menu's wrap included) over and over with shifted
times, then the farewell. Every --check-every minutes of virtual time a round
adds a check: Down held in the menu (the keyboard's typematic repeats move the
arrow once round the ten buttons, past the wrap), menu snaps 50 passes apart
(the same arrow) and 6 and 12 passes off (not the same twice), an article whose meters are
snapped three times, and Down held there to its last page. The audio is
streamed through a FIFO into ffmpeg's silence detector, so no WAV is kept.
Needs ffmpeg. Exit status 0 when every check holds, 1 otherwise.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
from benchlib import BenchError, memory_kib  # noqa: E402

TOUR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tour", "issue-tour.replay")

# The menu's pass: a 10 ms wait, a keyboard poll and a mouse read (0.25 ms each).
PASS_US = 10_500
CYCLE_PASSES = 25
OFF_CYCLE_PASSES = (6, 12)
# Typematic: the first repeat 500 ms after the press, then one every 1000/10.9 ms.
# Held this long, Down moves the arrow ten times: once round the ten buttons.
HOLD_ROUND_MS = 500 + 8 * 92 + 45
# Meters: the rows where a mark or the rows wiped above it can lie, and each meter's centre column.
METER_TOP, METER_BOTTOM = 154, 200
METER_COLUMNS = (50, 100, 150, 200)
ARROW_GREY = 22
SILENCE_DB = -60
SILENCE_LONGEST_S = 0.2
RSS_SLACK_KIB = 2048


def read_tour():
    """The tour's lines as (time_ms, command), split into start-up, rounds and farewell."""
    startup, sections, farewell = [], [], []
    part = startup
    for raw in open(TOUR, encoding="ascii"):
        line = raw.strip()
        if line.startswith("# editorial"):
            part = sections
        elif line.startswith("# the farewell"):
            part = farewell
        if not line or line.startswith("#"):
            continue
        time_ms, command = line.split(None, 1)
        part.append((int(time_ms), command))
    return startup, sections, farewell


def checkpoint_round(start_ms, n):
    """A round's checks, from the menu with the arrow on the first button; returns lines and its end."""
    t = start_ms
    lines = [(t, "keydown Down"), (t + HOLD_ROUND_MS, "keyup Down")]
    t += HOLD_ROUND_MS + 300
    # Three snaps 50 passes apart, and two 6 and 12 passes after the first: a
    # bouncing arrow can be back at a column once within half a cycle, not twice.
    base_us = t * 1000
    for k in range(3):
        lines.append((t + k * 2 * CYCLE_PASSES * PASS_US // 1000, f"snap soak{n}-menu{k}"))
    for passes in OFF_CYCLE_PASSES:
        lines.append((t + passes * PASS_US // 1000, f"snap soak{n}-menu+{passes}"))
    t = (base_us + 2 * 2 * CYCLE_PASSES * PASS_US) // 1000 + 100
    # The first article: its meters snapped three times, then Down held to its end.
    lines.append((t, "key Enter"))
    t += 1000
    for k in range(3):
        lines.append((t + 200 * k, f"snap soak{n}-meters{k}"))
    t += 700
    lines += [(t, "keydown Down"), (t + 1500, "keyup Down"), (t + 1600, "key Esc")]
    return lines, t + 2600


def build_script(minutes, check_every_minutes):
    startup, sections, farewell = read_tour()
    round_from = sections[0][0] - 100
    round_ms = sections[-1][0] - round_from + 200
    lines = list(startup)
    t = round_from
    end_ms = minutes * 60_000
    next_check_ms = 0
    checks = 0
    while t < end_ms:
        lines += [(t + at - round_from, command) for at, command in sections if not command.startswith("snap")]
        t += round_ms
        lines.append((t, "key Down"))  # from the greetings' row back to the first button
        t += 100
        if t >= next_check_ms:
            extra, t = checkpoint_round(t, checks)
            lines += extra
            checks += 1
            next_check_ms = t + check_every_minutes * 60_000
    farewell_from = farewell[0][0]
    lines += [(t + at - farewell_from, command) for at, command in farewell]
    return sorted(lines, key=lambda line: line[0]), checks, t


# --- PNG reading (indexed, as the runner writes mode 13h snaps) ---

def read_indexed_png(path):
    data = open(path, "rb").read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 3:
                raise ValueError(f"{path}: not an 8-bit indexed PNG")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(width)
    stride = width + 1
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):
            a = line[x - 1] if x else 0
            b = previous[x]
            c = previous[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return rows


def arrow_place(rows):
    """(button, leftmost column) of the arrow's grey beside the buttons."""
    for y in range(200):
        for x in range(120, 176):
            if rows[y][x] == ARROW_GREY:
                return y // 20, x
    return None


def meter_marks(rows):
    """Each meter's mark row: the first lit row at its centre below the panel (the rows above a mark are wiped)."""
    return tuple(next((y for y in range(METER_TOP, METER_BOTTOM) if rows[y][x] != 0), None) for x in METER_COLUMNS)


# --- The run ---

def run(args):
    if not shutil.which("ffmpeg"):
        print("soak.py: ffmpeg is missing (apt-get install ffmpeg)", file=sys.stderr)
        return 69
    if not os.access(args.replay, os.X_OK):
        print(f"soak.py: no runner at {args.replay}", file=sys.stderr)
        return 64
    work = args.work or tempfile.mkdtemp(prefix="quill-soak-")
    os.makedirs(work, exist_ok=True)
    out = os.path.join(work, "snaps")
    shutil.rmtree(out, ignore_errors=True)  # no snap of an earlier run may stand in
    os.makedirs(out)
    lines, checks, farewell_ms = build_script(args.minutes, args.check_every)
    script = os.path.join(work, "soak.replay")
    with open(script, "w") as f:
        f.write("# generated by scripts/soak.py from tests/tour/issue-tour.replay\n")
        f.writelines(f"{t} {command}\n" for t, command in lines)
    fifo = os.path.join(work, "audio.fifo")
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    # Raw samples from the pipe (the WAV header reads as 11 frames of sound).
    detector = subprocess.Popen(
        ["ffmpeg", "-hide_banner", "-nostats", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", fifo,
         "-af", f"silencedetect=n={SILENCE_DB}dB:d={SILENCE_LONGEST_S}", "-f", "null", "-"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    detector_log = []
    reader = threading.Thread(target=lambda: detector_log.extend(detector.stderr), daemon=True)
    reader.start()
    started = time.monotonic()
    runner = subprocess.Popen([args.replay, script, "--out", out, "--no-trace", "--wav", fifo]
                              + (["--data", args.data] if args.data else [])
                              + ["--until", str(farewell_ms + 60_000)],
                              stderr=subprocess.PIPE, text=True)
    samples = []
    while runner.poll() is None:
        try:
            rss = memory_kib(runner.pid, "VmRSS")
        except (OSError, BenchError):  # the runner ended since the poll
            rss = None
        if rss:
            samples.append((time.monotonic() - started, rss))
        time.sleep(args.sample_every)
    runner_errors = runner.stderr.read()
    # A runner that ended before opening the pipe leaves ffmpeg waiting for a writer.
    try:
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
    except OSError:
        pass
    wall_s = time.monotonic() - started
    detector.wait()
    reader.join()

    failures = []
    if runner.returncode != 0:
        failures.append(f"quill-replay ended with {runner.returncode}: {runner_errors.strip()}")
    # Memory: the last third of the samples stays within the slack of the first third's peak.
    if len(samples) >= 6:
        third = len(samples) // 3
        early = max(rss for _, rss in samples[:third])
        late = max(rss for _, rss in samples[-third:])
        print(f"memory: {len(samples)} samples, RSS peak {early} KiB in the first third, {late} KiB in the last")
        if late > early + RSS_SLACK_KIB:
            failures.append(f"memory grew from {early} KiB to {late} KiB")
    else:
        print(f"memory: only {len(samples)} samples, too few to compare (raise --minutes)")
    # Music: silences only before it starts and after the farewell's fade.
    music_from_s = 10.0
    music_to_s = farewell_ms / 1000
    gaps = []
    for line in detector_log:
        found = re.search(r"silence_end: ([\d.]+) \| silence_duration: ([\d.]+)", line)
        if found:
            end, length = float(found.group(1)), float(found.group(2))
            if end - length < music_to_s and end > music_from_s:
                gaps.append((end - length, length))
    print(f"music: {len(gaps)} silent stretches of {SILENCE_LONGEST_S} s or more between "
          f"{music_from_s} s and {music_to_s:.0f} s")
    for start, length in gaps[:5]:
        failures.append(f"the music stopped for {length:.2f} s at {start:.1f} s")
    if detector.returncode != 0:
        failures.append("ffmpeg could not read the audio")
    # Snaps: the arrow's cycle and the meters, in every check round.
    for n in range(checks):
        names = [f"soak{n}-menu{k}" for k in range(3)] + [f"soak{n}-menu+{p}" for p in OFF_CYCLE_PASSES]
        try:
            menus = [arrow_place(read_indexed_png(os.path.join(out, name + ".png"))) for name in names]
            meters = [meter_marks(read_indexed_png(os.path.join(out, f"soak{n}-meters{k}.png"))) for k in range(3)]
        except (OSError, ValueError) as error:
            failures.append(f"check {n}: {error}")
            continue
        if menus[0] is None or menus[0][0] != 0:
            failures.append(f"check {n}: after Down held round the buttons the arrow is at {menus[0]}, not button 0")
        if not (menus[0] == menus[1] == menus[2]):
            failures.append(f"check {n}: the arrow 50 and 100 passes on is not where it was: {menus[:3]}")
        if menus[3] == menus[0] == menus[4]:
            failures.append(f"check {n}: the arrow 6 and 12 passes on is where it was: {menus[3:]}")
        if meters[0] == meters[1] == meters[2] or None in meters[2]:
            failures.append(f"check {n}: the meters did not move: {meters}")
    print(f"checks: {checks} rounds of snaps; virtual time {farewell_ms / 3_600_000:.2f} h, wall {wall_s:.1f} s")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print("soak: every check holds")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--replay", required=True, help="the quill-replay executable")
    parser.add_argument("--data", help="the data folder (default: the runner's own)")
    parser.add_argument("--minutes", type=float, default=480, help="virtual time of the run (default 8 h)")
    parser.add_argument("--check-every", type=float, default=10, help="minutes of virtual time between checks")
    parser.add_argument("--sample-every", type=float, default=0.05, help="seconds of wall time between RSS samples")
    parser.add_argument("--work", help="folder for the script and snaps (default: a new temporary one)")
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
