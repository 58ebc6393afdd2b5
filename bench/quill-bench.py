#!/usr/bin/env python3
"""The whole magazine measured in its window: one table, the same figures in JSON.

    bench/quill-bench.py [--quick] [--runs N] [--json FILE] [--parts LIST] [--seconds S]
        [--screen WxHxD] [--audio DRIVER] [--snaps DIR] [--emulator] [QUILL...]

QUILL is the built magazine (default: build/apps/quill of this tree; the other
programs are taken from the same build: apps/quill-replay, bench/quill_bench,
bench/quill_delay_bench, bench/quill_wake_bench). Everything runs on a private Xvfb
(--screen: its size, default 1280x1024x24) with SDL's dummy audio driver (this machine
has no sound device: the dummy driver's thread asks for sound on the device's
schedule; --audio names another, "system" leaves SDL to choose); keys come from
xdotool. Every figure is the median of N runs (default 3; --quick: 1) with its min
and max. With several QUILLs, each run measures every one in turn (two builds
compared in the same minutes) and a table is printed for each:

  session   N sessions of the real program, each a whole visit led through the
            window's trace (QUILL_TRACE) and records (QUILL_PRESENT_RECORD,
            QUILL_INPUT_RECORD, QUILL_AUDIO_RECORD; kept in /dev/shm where it
            can be written): the CPU (a share of one core: the process with its
            audio thread, and the X server's share, and its threads' wake-ups)
            in each state; key to picture in the menu and on a page; the fades,
            the menu's passes and the farewell's music fade from the trace;
            peak memory, and every section visited ten times in a row (RSS
            after the first visit and after the tenth); before each, what a
            bare wake-up costs the machine (quill_wake_bench: a thread that only
            sleeps 10 ms at a time) and what a bare frame adds to one (a small
            rectangle put into a window, the X server's time included): each
            state's wake-ups and frames at those prices are its floor
  start     process start to the first presented frame, and from it to the
            start-up's first fade step (the trace's first DAC write of the
            fade-out), 10 starts a run
  idle      the program with none of the benchmark's records, led by the clock
            as a reader would: the sound set-up prompt (5 s), the menu, the
            editorial's first page and the menu minimised (unmapped, as a window
            manager iconifies it; S seconds each): the process's CPU, its
            threads' voluntary context switches a second (each a sleep that
            ended) and the X server's CPU; the program must end with status 0
  minimised the menu with its window unmapped, a program started for it (S
            seconds), beside a bare sleeper at the sound device's rate
            (quill_wake_bench --hz 43) measured right after it: CPU and
            wake-ups a second of each
  fullscreen the menu in its window, then in full screen (Alt+Enter), a program
            started for each (S seconds): the CPU of quill + X server, and its
            wake-ups; with --screen 3840x2160x24, at 4K
  delay     the host's waits against their length (quill_delay_bench)
  audio     underruns and the audio thread's CPU over ten minutes on a page
            with music, then as long again with every core busy (stress-ng)
  runner    the headless runner: the whole-issue tour, and an hour in the menu
  micro     quill_bench's Google Benchmark figures

--parts takes a comma-separated subset (default: all). --quick shortens every
measure to seconds (CI's form). --seconds sets the length of the idle,
minimised and fullscreen parts' measures (default 10; --quick: 3). --snaps
saves a picture of the window (imagemagick's import) as each of the idle part's
measures starts. --emulator adds the figures of bench/emulator/side.py (a
function figures(display, seconds, runs) returning {state: {"cpu_pct": spread,
"start_ms": spread, "rss_kib": spread}}) beside ours, where that file exists.
A missed goal is printed, not an error; the exit status is 1 when the program
crashes, hangs or a figure is missing.
"""
import argparse
import importlib.util
import json
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from benchlib import (BenchError, json_lines, memory_kib, run_seconds, run_timed, spread, start_xvfb, stop,
                      thread_times, threads, voluntary_switches)

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PARTS = ("session", "start", "idle", "minimised", "fullscreen", "delay", "audio", "runner", "micro")
LOOK_S = 0.005
DEADLINE_S = 30.0


def header_constant(path, name):
    """A numeric constant the program's sources define once, read from its header."""
    with open(os.path.join(HERE, path), encoding="utf-8") as text:
        return int(re.search(r"constexpr \w+ " + name + r" = (\d+);", text.read()).group(1))


FADE_STEPS = header_constant("src/display/Palette.h", "kFadeSteps")
FADE_MS = FADE_STEPS * header_constant("src/display/Palette.h", "kFadeStepMs")


def section_kinds():
    """Each section's kind by its number, from the issue's section table."""
    with open(os.path.join(HERE, "content", "sections.table"), encoding="utf-8") as table:
        return {int(number): kind for number, kind in re.findall(r"^section +(\d+) +(\w+)", table.read(), re.M)}


SECTION_KINDS = section_kinds()
SECTIONS = len(SECTION_KINDS)
ARTICLE_SECTIONS = tuple(n for n, kind in SECTION_KINDS.items() if kind == "article")
REVIEWS, LISTING, GREETINGS = (next(n for n, k in SECTION_KINDS.items() if k == kind)
                               for kind in ("reviews", "listing", "greetings"))


def key_codes():
    """The magazine's key codes, read from the one header that names them."""
    header = os.path.join(HERE, "src", "platform", "KeyCodes.h")
    with open(header, encoding="utf-8") as text:
        return {name: int(value) for name, value in
                re.findall(r"constexpr std::uint16_t k(\w+) = (\d+);", text.read())}


KEY_CODES = key_codes()
KEY_DOWN, KEY_UP, KEY_ESC = KEY_CODES["Down"], KEY_CODES["Up"], KEY_CODES["Esc"]
# PC scan codes of the keys pressed, as the input record names them.
SCAN = {"Down": (0x50, True), "Up": (0x48, True), "Return": (0x1C, False), "Escape": (0x01, False),
        "space": (0x39, False), "n": (0x31, False)}
HOUR_MS = 3_600_000
# The bare frame of the floor: a rectangle the size of the menu's arrow's change in the window.
FLOOR_FRAME = "64x64"


class Durations:
    """How long each measure lasts, in full and in --quick form."""

    def __init__(self, quick, seconds=None):
        self.quick = quick
        # The idle, minimised and fullscreen parts' measures.
        self.plain_s = seconds if seconds else (3.0 if quick else 10.0)
        self.settle_s = 0.5 if quick else 1.0
        self.state_s = 3.0 if quick else 20.0
        self.presses = 20 if quick else 200
        self.visits = 2 if quick else 10
        self.wake_s = 2.0 if quick else 5.0
        self.starts = 3 if quick else 10
        self.audio_s = 5.0 if quick else 600.0


# --- Following the program's files ---

class Follower:
    """The whole JSON lines of a file that is still being written, read as they come."""

    def __init__(self, path):
        self.path = path
        self.entries = []
        self._offset = 0
        self._partial = b""

    def update(self):
        try:
            with open(self.path, "rb") as lines:
                lines.seek(self._offset)
                data = lines.read()
        except FileNotFoundError:
            return self.entries
        self._offset += len(data)
        data = self._partial + data
        *whole, self._partial = data.split(b"\n")
        self.entries.extend(json.loads(line) for line in whole if line)
        return self.entries


def find(entries, start, op, args=None, test=None):
    """The index of the first entry from start with this op (and args, and test), or None."""
    for index in range(start, len(entries)):
        entry = entries[index]
        if entry.get("op") == op and (args is None or entry.get("args") == args) and (test is None or test(entry)):
            return index
    return None


class Session:
    """One run of the real program in the window, with its trace and records."""

    def __init__(self, bench, name, extra_env=None):
        self.bench = bench
        work = bench.work
        self.files = {kind: os.path.join(work, f"{name}-{kind}.jsonl") for kind in ("trace", "presents", "inputs", "audio")}
        environment = dict(bench.environment(), QUILL_TRACE=self.files["trace"],
                           QUILL_PRESENT_RECORD=self.files["presents"], QUILL_INPUT_RECORD=self.files["inputs"],
                           QUILL_AUDIO_RECORD=self.files["audio"], **(extra_env or {}))
        self.log = os.path.join(work, f"{name}-quill.log")
        self.launched_us = time.monotonic_ns() // 1000
        self.process = subprocess.Popen([bench.quill], env=environment, stdout=subprocess.DEVNULL,
                                        stderr=open(self.log, "w"))
        self.trace = Follower(self.files["trace"])
        self.presents = Follower(self.files["presents"])
        self.inputs = Follower(self.files["inputs"])
        self.audio = Follower(self.files["audio"])
        self.mark = 0  # trace index from which the next state is looked for

    def fail(self, why):
        with open(self.log) as log:
            said = log.read().strip()
        raise BenchError(why + (f" (quill said: {said})" if said else ""))

    def wait(self, what, condition, deadline_s=DEADLINE_S):
        """Waits until condition() returns something other than None; returns it."""
        deadline = time.monotonic() + deadline_s
        while True:
            for follower in (self.trace, self.presents, self.inputs):
                follower.update()
            found = condition()
            if found is not None:
                return found
            if self.process.poll() is not None:
                self.fail(f"quill ended (status {self.process.returncode}) waiting for {what}")
            if time.monotonic() > deadline:
                self.fail(f"no {what} after {deadline_s:.0f} s")
            time.sleep(LOOK_S)

    def wait_op(self, what, op, args=None, test=None, start=None):
        """Waits for a trace entry from start (default: the mark); moves the mark past it."""
        first = self.mark if start is None else start
        index = self.wait(what, lambda: find(self.trace.entries, first, op, args, test))
        self.mark = index + 1
        return index

    def first_present(self):
        return self.wait("a presented frame", lambda: self.presents.entries[0] if self.presents.entries else None)

    def clock_of(self, host_ms):
        """The steady clock (s) of a time on the host's clock (ms)."""
        first = self.first_present()
        return (first["clock"] - first["t"] + host_ms * 1000) / 1e6

    def host_now_ms(self):
        first = self.first_present()
        return (time.monotonic_ns() / 1000 - first["clock"] + first["t"]) / 1000

    def key(self, name):
        subprocess.run(["xdotool", "key", name], check=True, env=dict(os.environ, DISPLAY=self.bench.display))

    def focus(self):
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^QUILL$"],
                               capture_output=True, text=True, timeout=DEADLINE_S,
                               env=dict(os.environ, DISPLAY=self.bench.display))
        window = found.stdout.split()
        if not window:
            self.fail("no window titled QUILL")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=True,
                       env=dict(os.environ, DISPLAY=self.bench.display), timeout=DEADLINE_S)

    def audio_tid(self):
        for tid, name in threads(self.process.pid).items():
            if name.startswith("SDLAudio"):
                return tid
        return None

    def cpu_sample(self):
        return {"t": time.monotonic(), "threads": thread_times(self.process.pid), "audio_tid": self.audio_tid(),
                "xvfb": run_seconds(self.bench.xvfb.pid), "frames": len(self.presents.update())}

    def measure_cpu(self, seconds=None, until=None):
        """Percent of one core over a stretch: the program, its audio thread, the X server, and
        program + X server. Either for `seconds` or until the steady clock `until`."""
        before = self.cpu_sample()
        time.sleep(seconds if until is None else max(0.0, until - time.monotonic()))
        if self.process.poll() is not None:
            self.fail("quill ended during a measure")
        return cpu_shares(before, self.cpu_sample())

    def end(self):
        """Ends the run; the program's exit status must be 0."""
        try:
            self.process.wait(DEADLINE_S)
        except subprocess.TimeoutExpired:
            stop(self.process)
            self.fail("quill did not end after the farewell's key")
        if self.process.returncode != 0:
            self.fail(f"quill ended with status {self.process.returncode}")

    def kill(self):
        stop(self.process)


def cpu_shares(before, after, seen=None):
    """Percent of one core between two samples: the program, its audio thread, the X server,
    and the program and the X server together; and the program's wake-ups a second. A thread
    that ended between them (the audio thread, closed at the program's end) counts up to when
    it was last seen: `seen`, {thread id: its times} as the samples between last read them."""
    wall = after["t"] - before["t"]

    def last_seen(tid):
        return after["threads"].get(tid) or (seen or {}).get(tid) or before["threads"].get(tid, (0.0, 0))

    def grown(tids, field):
        return sum(last_seen(tid)[field] - before["threads"].get(tid, (0.0, 0))[field] for tid in tids)

    every = set(before["threads"]) | set(after["threads"])
    audio = [before["audio_tid"]] if before["audio_tid"] else []
    shares = {"quill": 100 * grown(every, 0) / wall, "audio": 100 * grown(audio, 0) / wall,
              "xvfb": 100 * (after["xvfb"] - before["xvfb"]) / wall}
    shares["total"] = shares["quill"] + shares["xvfb"]
    shares["wakeups"] = grown(every, 1) / wall
    shares["frames"] = (after["frames"] - before["frames"]) / wall
    return shares


# --- What the trace tells ---

def fade_durations(trace):
    """ms from each fade's call to the next call after its last step, for the fades a
    traced call follows at once (not those a page's untraced loop follows)."""
    durations = []
    for index, entry in enumerate(trace):
        if entry.get("op") != "fadePalette":
            continue
        after = index + 1 + 2 * FADE_STEPS
        steps = trace[index + 1:after]
        if len(steps) < 2 * FADE_STEPS or after >= len(trace):
            continue
        if any(s.get("op") != "dacWrite" for s in steps[0::2]) or any(s.get("op") != "delayMs" for s in steps[1::2]):
            continue
        if trace[after].get("op") == "readKeyCode":
            continue
        durations.append(trace[after]["t"] - entry["t"])
    return durations


def menu_passes(trace, start, end_ms, begin_ms):
    """Passes a second and the arrow's 25-pass cycle (ms) from the menu's 10 ms waits."""
    times = [e["t"] for e in trace[start:] if e.get("op") == "delayMs" and e.get("args") == [10]
             and begin_ms <= e["t"] <= end_ms]
    if len(times) < 27:
        raise BenchError("too few menu passes in the trace")
    per_second = (len(times) - 1) * 1000 / (times[-1] - times[0])
    cycle = statistics.median(times[i + 25] - times[i] for i in range(len(times) - 25))
    return per_second, cycle


def percentile(values, share):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


# --- A session: every state of the program ---

class SessionRun:
    """One session: the program led through its states in a reader's order (the start-up's
    pauses, the dialogue, the menu, a page, the greetings, a review screen, every section
    visited again and again, the farewell), its figures taken on the way."""

    def __init__(self, bench, index):
        self.bench = bench
        self.d = bench.durations
        self.s = Session(bench, f"session{index}")
        self.figures = {}
        self.row = 0  # the button the menu's arrow is on: its section - 1

    def run(self):
        try:
            self.startup()
            self.dialogue()
            self.menu()
            self.page()
            self.greetings()
            self.review_pause()
            self.visits()
            self.farewell()
        finally:
            self.s.kill()
        return self.figures

    def cpu(self, state, **measure):
        self.figures[f"cpu.{state}"] = self.s.measure_cpu(**measure)

    def wait_pause(self, ms):
        index = self.s.wait_op(f"the {ms} ms pause", "delayMs", [ms])
        start_ms = self.s.trace.entries[index]["t"]
        # Measured from the moment it is seen to just before it ends.
        self.cpu(f"title{ms}", until=self.s.clock_of(start_ms + ms - 10))

    def startup(self):
        self.s.first_present()
        self.s.focus()
        self.wait_pause(3000)
        self.wait_pause(2000)

    def dialogue(self):
        self.s.wait_op("the sound set-up's question", "writeLine", test=lambda e: "PC Speaker" in e["args"][0])
        time.sleep(self.d.settle_s)
        self.cpu("dialogue", seconds=self.d.state_s)
        if find(self.s.trace.entries, self.s.mark, "readChar") is not None:
            raise BenchError("the dialogue ended by itself")
        self.s.key("n")
        self.s.key("Return")
        self.s.wait_op("the answer", "readChar")
        self.wait_menu()

    def wait_menu(self):
        self.s.wait_op("the menu's pass", "delayMs", [10])

    def menu(self):
        time.sleep(self.d.settle_s)
        begin_ms = self.s.host_now_ms()
        start = self.s.mark
        self.cpu("menu", seconds=self.d.state_s)
        end_ms = self.s.host_now_ms()
        self.s.trace.update()
        per_second, cycle = menu_passes(self.s.trace.entries, start, end_ms, begin_ms)
        self.figures["menu.passes_per_s"] = per_second
        self.figures["menu.arrow_cycle_ms"] = cycle
        self.figures["keys.menu"] = self.presses(["Down"], self.menu_shows_move)
        self.row = (self.row + self.d.presses) % SECTIONS
        self.s.mark = len(self.s.trace.entries)

    def menu_shows_move(self, key_index):
        # The arrow is drawn on its new row just before the pass's wait.
        return self.s.wait_op("the menu's next pass", "delayMs", [10], start=key_index)

    def presses(self, keys, drawn_at):
        """ms from the host receiving each key to the present that first shows its effect;
        drawn_at(index of the key's read) is the trace index after which the effect is drawn."""
        latencies = []
        chance = random.Random(10)
        shown_from = 0
        for press in range(self.d.presses):
            name = keys[press % len(keys)]
            scan, extended = SCAN[name]
            inputs_before = len(self.s.inputs.update())
            self.s.key(name)
            received = self.s.wait(f"the {name} key in the input record", lambda: next(
                (e for e in self.s.inputs.entries[inputs_before:]
                 if e["down"] and e["scan"] == scan and e["extended"] == extended), None))
            read = self.s.wait_op(f"the {name} key read", "readKeyCode")
            drawn_us = self.s.trace.entries[drawn_at(read)]["t"] * 1000
            # The present record and the trace share the program's clock, which stands
            # still between waits: a frame shown as the pass's wait begins has its time.
            shown_from = self.s.wait("the present after the key", lambda: next(
                (i for i in range(shown_from, len(self.s.presents.entries))
                 if self.s.presents.entries[i]["t"] >= drawn_us), None))
            latencies.append((self.s.presents.entries[shown_from]["clock"] - received["clock"]) / 1000)
            # The next press at a random point of the program's pass and of the frame.
            time.sleep(chance.uniform(0.0, 0.03))
        return {"median": statistics.median(latencies), "p99": percentile(latencies, 0.99),
                "presses": len(latencies)}

    def enter(self, section):
        """From the menu, the arrow moved to the section's row and Enter pressed."""
        target = section - 1
        while self.row != target:
            step = "Down" if (target - self.row) % SECTIONS <= SECTIONS // 2 else "Up"
            self.s.key(step)
            self.s.wait_op("the arrow's move", "readKeyCode")
            self.wait_menu()
            self.row = (self.row + (1 if step == "Down" else -1)) % SECTIONS
        self.s.key("Return")
        self.s.wait_op(f"section {section} opening", "openSection", [section])

    def wait_page(self):
        """A section's first page is up once drawn: its entry's fades come before."""
        self.s.wait_op("the section's first page", "drawArticlePage")

    def back_to_menu(self, key):
        self.s.key(key)
        self.s.wait_op("the menu's picture", "showImage", ["menuPicture"])
        self.wait_menu()

    def page(self):
        self.enter(1)
        self.wait_page()
        time.sleep(self.d.settle_s)
        self.cpu("page", seconds=self.d.state_s)
        self.figures["keys.page"] = self.presses(
            ["Down", "Up"], lambda read: self.s.wait_op("the page drawn", "drawArticlePage", start=read))
        self.back_to_menu("Escape")

    def greetings(self):
        self.enter(GREETINGS)
        for _ in range(14):
            self.s.wait_op("a greetings line", "writeLine")
        time.sleep(self.d.settle_s)
        self.cpu("greetings", seconds=self.d.state_s)
        self.back_to_menu("Escape")

    def review_pause(self):
        self.enter(REVIEWS)
        self.s.wait_op("the first review", "uncrunchScreen")
        self.s.wait_op("the key pause", "delayMs", [100])
        time.sleep(self.d.settle_s)
        self.cpu("review", seconds=self.d.state_s)
        self.leave_by_pauses()

    def leave_by_pauses(self):
        """Space through a section of key pauses, one key a pause, back to the menu."""
        while True:
            self.s.key("space")
            read = self.s.wait_op("the pause's key", "readKeyCode")
            following = self.s.wait("the next pause or the menu", lambda: next(
                (e for e in self.s.trace.entries[read + 1:]
                 if (e.get("op"), e.get("args")) in (("delayMs", [100]), ("showImage", ["menuPicture"]))), None))
            if following["op"] == "showImage":
                self.wait_menu()
                return

    def visit(self, section):
        self.enter(section)
        if section in ARTICLE_SECTIONS:
            self.wait_page()
            shown = None
            while True:  # Down to the last page: past it, the same page is drawn again
                self.s.key("Down")
                read = self.s.wait_op("the page key", "readKeyCode")
                drawn = self.s.wait_op("the page drawn", "drawArticlePage", start=read)
                page = self.s.trace.entries[drawn]["args"][1]
                if page == shown:
                    break
                shown = page
            self.back_to_menu("Escape")
        elif section == GREETINGS:
            for _ in range(14):
                self.s.wait_op("a greetings line", "writeLine")
            self.back_to_menu("Escape")
        else:
            self.s.wait_op("the first key pause", "delayMs", [100])
            self.leave_by_pauses()

    def visits(self):
        growth = {}
        for section in range(1, SECTIONS + 1):
            rss = []
            for _ in range(self.d.visits):
                self.visit(section)
                rss.append(memory_kib(self.s.process.pid, "VmRSS"))
            growth[section] = {"first_kib": rss[0], "last_kib": rss[-1]}
        self.figures["memory.visits"] = growth

    def farewell(self):
        self.s.mark = len(self.s.trace.update())
        before = self.s.cpu_sample()
        self.s.key("Escape")
        start = self.s.wait_op("the farewell", "readKeyCode", test=lambda e: e.get("result") == KEY_ESC)
        # The audio thread ends soon after the program: its time is read as the end is waited for.
        seen = {}

        def ended():
            seen.update(thread_times(self.s.process.pid))
            return find(self.s.trace.entries, start, "endProgram")

        end = self.s.wait("the program's end", ended)
        self.s.mark = end + 1
        self.figures["cpu.farewell"] = cpu_shares(before, self.s.cpu_sample(), seen)
        trace = self.s.trace.entries
        volume = find(trace, start, "driverSetVolume", [64])
        stop_at = find(trace, start, "driverStop")
        self.figures["farewell.music_fade_ms"] = trace[stop_at]["t"] - trace[volume]["t"]
        self.figures["fades_ms"] = fade_durations(trace[:end])
        self.figures["memory.peak_kib"] = memory_kib(self.s.process.pid, "VmHWM")
        self.s.key("space")
        self.s.end()
        closing = [e for e in json_lines(self.s.files["audio"]) if e["event"] == "close"]
        self.figures["audio.session_underruns"] = closing[-1]["underruns"] if closing else None


# --- The other parts ---

def first_fade_write(trace):
    """The trace time (ms) of the start-up fade-out's first DAC write, or None."""
    fading = False
    for entry in trace:
        if entry.get("op") == "fadePalette" and entry.get("args") == ["out"]:
            fading = True
        elif fading and entry.get("op") == "dacWrite":
            return entry["t"]
    return None


def measure_starts(bench):
    """For each start: ms from process start to the first presented frame, and from that frame
    to the start-up's first fade step (the trace's time against the frame's, on the window's
    clock); the first frame's video mode and DAC level."""
    starts = []
    for index in range(bench.durations.starts):
        session = Session(bench, f"start{bench.run}-{index}")
        try:
            first = session.first_present()
            fade_ms = session.wait("the start-up's first fade step", lambda: first_fade_write(session.trace.entries))
        finally:
            session.kill()
        starts.append({"start_ms": (first["clock"] - session.launched_us) / 1000,
                       "start.fade_after_present_ms": fade_ms - first["t"] / 1000,
                       "first_frame": f"mode {first['mode']:02X}h at DAC level {first['dacLevel']}"})
    return starts


# --- The program by itself: no trace, no records ---

class PlainRun:
    """The real program with none of the benchmark's trace and records, led by the clock as a
    reader would lead it: what it costs by itself. Its window is found by its title."""

    def __init__(self, bench, name):
        self.bench = bench
        self.log = os.path.join(bench.work, f"{name}-quill.log")
        self.launched = time.monotonic()
        self.process = subprocess.Popen([bench.quill], env=bench.environment(), stdout=subprocess.DEVNULL,
                                        stderr=open(self.log, "w"))
        self.window = None

    def fail(self, why):
        with open(self.log) as log:
            said = log.read().strip()
        raise BenchError(why + (f" (quill said: {said})" if said else ""))

    def xdotool(self, *words):
        done = subprocess.run(["xdotool", *words], capture_output=True, text=True, timeout=DEADLINE_S,
                              env=dict(os.environ, DISPLAY=self.bench.display))
        if done.returncode != 0:
            self.fail(f"xdotool {words[0]} failed: {done.stderr.strip()}")
        return done.stdout

    def find_window(self):
        found = self.xdotool("search", "--sync", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^QUILL$")
        if not found.split():
            self.fail("no window titled QUILL")
        self.window = found.split()[0]
        self.xdotool("windowfocus", "--sync", self.window)

    def elapsed_s(self):
        return time.monotonic() - self.launched

    def sleep_until(self, since_launch_s):
        time.sleep(max(0.0, since_launch_s - self.elapsed_s()))

    def snap(self, name):
        if self.bench.snaps:
            subprocess.run(["import", "-display", self.bench.display, "-window", self.window,
                            os.path.join(self.bench.snaps, f"{name}.png")], check=True, timeout=DEADLINE_S)

    def sample(self):
        pid = self.process.pid
        times = thread_times(pid)
        main_seconds, main_slices = times.get(pid, (0, 0))
        return {"t": time.monotonic(), "quill": sum(seconds for seconds, _ in times.values()),
                "slices": sum(n for _, n in times.values()), "main": main_seconds, "main_slices": main_slices,
                "switches": voluntary_switches(pid), "xvfb": run_seconds(self.bench.xvfb.pid)}

    def measure(self, seconds, what):
        """Percent of one core over `seconds`: the program, the X server and both; its threads'
        wake-ups (the times they were put on a processor) and voluntary switches a second."""
        if self.process.poll() is not None:
            self.fail(f"quill ended before the {what} measure")
        before = self.sample()
        time.sleep(seconds)
        if self.process.poll() is not None:
            self.fail(f"quill ended during the {what} measure")
        after = self.sample()
        wall = after["t"] - before["t"]
        grown = {key: (after[key] - before[key]) / wall
                 for key in ("quill", "xvfb", "slices", "switches", "main", "main_slices")}
        # The program's own thread apart from the rest (the sound device's thread, chiefly).
        return {"quill": 100 * grown["quill"], "xvfb": 100 * grown["xvfb"], "total": 100 * (grown["quill"] + grown["xvfb"]),
                "wakeups": grown["slices"], "switches": grown["switches"], "main": 100 * grown["main"],
                "main_wakeups": grown["main_slices"], "others": 100 * (grown["quill"] - grown["main"]),
                "others_wakeups": grown["slices"] - grown["main_slices"]}

    def end(self, deadline_s):
        try:
            self.process.wait(deadline_s)
        except subprocess.TimeoutExpired:
            self.fail("quill did not end after the farewell")
        if self.process.returncode != 0:
            self.fail(f"quill ended with status {self.process.returncode}")

    def kill(self):
        stop(self.process)


# When the idle part measures, from the launch or the key before (s): the welcome takes
# some 6.1 s; the menu is up some 1.2 s after the answer.
IDLE_DIALOGUE_AT_S = 7
IDLE_DIALOGUE_S = 5
IDLE_MENU_AFTER_ANSWER_S = 3
IDLE_PAGE_AFTER_ENTER_S = 2
IDLE_AFTER_ESCAPE_S = 1
IDLE_FAREWELL_S = 8
IDLE_END_S = 10


def measure_idle(bench):
    """{state: shares} at the sound set-up prompt, in the menu, on the editorial's first page and
    in the menu minimised, the program led by the clock; it must end with status 0."""
    seconds = bench.durations.plain_s
    run = PlainRun(bench, f"idle{bench.run}")
    figures = {}
    try:
        run.find_window()
        run.sleep_until(IDLE_DIALOGUE_AT_S)
        run.snap("dialogue")
        figures["dialogue"] = run.measure(IDLE_DIALOGUE_S, "dialogue")
        run.xdotool("key", "n", "Return")
        run.sleep_until(int(run.elapsed_s()) + IDLE_MENU_AFTER_ANSWER_S)
        run.snap("menu")
        figures["menu"] = run.measure(seconds, "menu")
        run.xdotool("key", "Return")
        time.sleep(IDLE_PAGE_AFTER_ENTER_S)
        run.snap("page")
        figures["page"] = run.measure(seconds, "page")
        run.xdotool("key", "Escape")
        time.sleep(IDLE_AFTER_ESCAPE_S)
        # A window manager unmaps an iconified window; nothing is presented.
        run.xdotool("windowunmap", "--sync", run.window)
        time.sleep(IDLE_AFTER_ESCAPE_S)
        figures["minimised"] = run.measure(seconds, "minimised menu")
        run.xdotool("windowmap", "--sync", run.window)
        time.sleep(IDLE_AFTER_ESCAPE_S)
        run.xdotool("key", "Escape")
        time.sleep(IDLE_FAREWELL_S)
        run.snap("farewell")
        run.xdotool("key", "space")  # the last screen stays until a key is pressed
        run.end(IDLE_END_S)
    finally:
        run.kill()
    return figures


# The menu-state measures' waits (s): from the window to the answer (the title's pauses),
# from the answer to the menu's state (the music starts, the menu shows), then to the measure.
MENU_TITLE_S = 6
MENU_AFTER_ANSWER_S = 3
MENU_SETTLE_S = 1
SLEEPER_HZ = 43  # the sound device's buffers a second


def measure_menu_state(bench, state):
    """The menu in one state, a program started for it: "hidden" (its window unmapped),
    "window" or "full" (full screen by Alt+Enter); its shares and the window's geometry."""
    run = PlainRun(bench, f"menu-{state}{bench.run}")
    try:
        run.find_window()
        time.sleep(MENU_TITLE_S)
        run.xdotool("key", "n", "Return")
        time.sleep(MENU_AFTER_ANSWER_S)
        if state == "hidden":
            run.xdotool("windowunmap", "--sync", run.window)
        elif state == "full":
            run.xdotool("key", "alt+Return")
        time.sleep(MENU_SETTLE_S)
        shares = run.measure(bench.durations.plain_s, f"{state} menu")
        geometry = run.xdotool("getwindowgeometry", run.window).split("Geometry:")[-1].strip()
    finally:
        run.kill()
    return shares, geometry


def measure_sleeper(bench):
    """CPU % and wake-ups a second of a thread that only sleeps, at the sound device's rate."""
    done = run_wake_bench(bench, "--hz", str(SLEEPER_HZ), "--seconds", str(bench.durations.plain_s))
    return {"cpu": done["cpu_pct"], "wakeups": done["wakeups"] / done["seconds"]}


def run_wake_bench(bench, *options):
    """quill_wake_bench's JSON line; by default 100 wake-ups a second for the floor's time."""
    command = [bench.program("bench", "quill_wake_bench"), "--hz", "100", "--seconds", str(bench.durations.wake_s),
               *options]
    done = subprocess.run(command, capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, DISPLAY=bench.display))
    if done.returncode != 0:
        raise BenchError(f"quill_wake_bench ended with status {done.returncode}: {done.stderr.strip()}")
    return json.loads(done.stdout)


def measure_wake_floor(bench):
    """CPU µs of one wake-up of a thread that does nothing but sleep 10 ms at a time."""
    return run_wake_bench(bench)["us_per_wakeup"]


def measure_frame_floor(bench, wakeup_us):
    """CPU µs that a frame adds to a wake-up: a small rectangle put into a window at each of
    them, the putting thread's time and the X server's, less the bare wake-up's."""
    xvfb_before = run_seconds(bench.xvfb.pid)
    done = run_wake_bench(bench, "--frame", FLOOR_FRAME)
    xvfb_s = run_seconds(bench.xvfb.pid) - xvfb_before
    frames_us = (done["cpu_pct"] / 100 * done["seconds"] + xvfb_s) * 1e6
    return max(0.0, frames_us / done["frames"] - wakeup_us)


def measure_delays(bench):
    command = [bench.program("bench", "quill_delay_bench")] + (["--quick"] if bench.durations.quick else [])
    done = subprocess.run(command, capture_output=True, text=True, timeout=600,
                          env=dict(os.environ, DISPLAY=bench.display, SDL_AUDIODRIVER="dummy"))
    if done.returncode != 0:
        raise BenchError(f"quill_delay_bench ended with status {done.returncode}: {done.stderr.strip()}")
    return {line["ms"]: line["errors_us"] for line in map(json.loads, done.stdout.splitlines())}


def measure_audio(bench):
    """Underruns and the audio thread's CPU on a page with music, idle and with every core busy."""
    d = bench.durations
    run = SessionRun(bench, "audio")
    session = run.s
    results = {}
    try:
        session.first_present()
        session.focus()
        session.wait_op("the sound set-up's question", "writeLine", test=lambda e: "PC Speaker" in e["args"][0])
        session.key("n")
        session.key("Return")
        session.wait_op("the answer", "readChar")
        run.wait_menu()
        run.enter(1)
        run.wait_page()
        opened = next(e for e in json_lines(session.files["audio"]) if e["event"] == "open")
        results["buffer_ms"] = 1000 * opened["bufferFrames"] / opened["rateHz"]
        results["driver"] = opened["driver"]
        busy = ["stress-ng", "--cpu", "0", "--timeout", f"{int(d.audio_s) + 30}s", "--quiet"]
        for name, load in (("idle", None), ("busy", busy)):
            loader = subprocess.Popen(load, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) if load else None
            try:
                began = time.monotonic_ns() // 1000
                shares = session.measure_cpu(seconds=d.audio_s)
                ended = time.monotonic_ns() // 1000
            finally:
                if loader:
                    stop(loader)
            underruns = [e for e in json_lines(session.files["audio"])
                         if e["event"] == "underrun" and began <= e["clock"] <= ended]
            results[name] = {"underruns": len(underruns), "audio_cpu": shares["audio"], "seconds": d.audio_s}
    finally:
        session.kill()
    return results


def measure_runner(bench):
    replay = bench.program("apps", "quill-replay")
    out = os.path.join(bench.work, f"tour{bench.run}")
    status, wall_s = run_timed([replay, os.path.join(HERE, "tests", "tour", "issue-tour.replay"), "--out", out],
                               600, stdout=subprocess.DEVNULL)
    if status != 0:
        raise BenchError(f"the tour ended with status {status}")
    virtual_ms = max(e["t"] for e in json_lines(os.path.join(out, "trace.jsonl")) if "t" in e)
    script = os.path.join(bench.work, "hour.replay")
    with open(script, "w") as hour:
        hour.write("7000 key n\n7050 key Enter\n")
    status, hour_wall_s = run_timed([replay, script, "--out", os.path.join(bench.work, "hour"), "--no-trace",
                                     "--until", str(HOUR_MS)], 3600, stdout=subprocess.DEVNULL)
    if status != 124:
        raise BenchError(f"the hour's run ended with status {status}, not at its time limit")
    return {"tour_speed": virtual_ms / 1000 / wall_s, "hour_wall_s": hour_wall_s}


def measure_micro(bench):
    """{benchmark: [cpu time per iteration in ns, one a repetition]}."""
    command = [bench.program("bench", "quill_bench"), "--benchmark_format=json",
               f"--benchmark_repetitions={bench.runs}"]
    if bench.durations.quick:
        command.append("--benchmark_min_time=0.01")
    done = subprocess.run(command, capture_output=True, text=True, timeout=1200, check=True)
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    times = {}
    for result in json.loads(done.stdout)["benchmarks"]:
        if result.get("run_type", "iteration") == "iteration":
            name = result.get("run_name", result["name"]) + (f" ({result['label']})" if result.get("label") else "")
            times.setdefault(name, []).append(
                result["cpu_time"] * scale[result["time_unit"]])
    return times


# --- The table ---

WAITS_MS = (1, 10, 15, 20, 40, 100, 3000)
GOALS = {  # figure: (goal text, test of the median)
    "cpu.title3000": ("<= 1 %", lambda v: v <= 1), "cpu.title2000": ("<= 1 %", lambda v: v <= 1),
    "cpu.dialogue": ("<= 1 %", lambda v: v <= 1), "cpu.review": ("<= 1 %", lambda v: v <= 1),
    "cpu.farewell": ("<= 1 %", lambda v: v <= 1),
    "cpu.menu": ("<= 3 %", lambda v: v <= 3), "cpu.page": ("<= 5 %", lambda v: v <= 5),
    "cpu.greetings": ("<= 5 %", lambda v: v <= 5),
    "memory.peak_kib": ("<= 40960 KiB", lambda v: v <= 40960),
    "memory.growth_kib": ("none", lambda v: v <= 0),
    "start_ms": ("<= 100 ms", lambda v: v <= 100),
    "keys.menu.median": ("<= 15 ms", lambda v: v <= 15), "keys.page.median": ("<= 15 ms", lambda v: v <= 15),
    "keys.menu.p99": ("<= 25 ms", lambda v: v <= 25), "keys.page.p99": ("<= 25 ms", lambda v: v <= 25),
    "fade_ms": (f"{FADE_MS}-{FADE_MS + 10} ms", lambda v: FADE_MS <= v <= FADE_MS + 10),
    "farewell.music_fade_ms": ("2600 ms", None),
    "audio.idle.underruns": ("none", lambda v: v == 0), "audio.busy.underruns": ("none", lambda v: v == 0),
    "runner.tour_speed": (">= 100x", lambda v: v >= 100),
    **{f"delay.{ms}.median_err": ("<= 0.5 ms", lambda v: abs(v) <= 0.5) for ms in WAITS_MS},
}
IDLE_STATES = (("dialogue", "sound set-up prompt"), ("menu", "menu"), ("page", "article page"),
               ("minimised", "menu minimised"))
CPU_STATES = (("title3000", "title's 3000 ms pause (whole)"), ("title2000", "title's 2000 ms pause (whole)"),
              ("dialogue", "dialogue waiting for a line"), ("menu", "menu"),
              ("page", "article page, music and meters"), ("greetings", "greetings"),
              ("review", "review screen's key pause"), ("farewell", "farewell (whole)"))
# The table's rows in order, with their labels.
ROWS = (
    [row for state, label in CPU_STATES for row in (
        (f"cpu.{state}", f"CPU {label}: quill + X server"), (f"cpu.{state}.quill", "  quill's process"),
        (f"cpu.{state}.audio", "    of which its audio thread"),
        (f"cpu.{state}.wakeups", "    its threads' wake-ups a second"), (f"cpu.{state}.frames", "    its frames a second"),
        (f"cpu.{state}.floor", "  those wake-ups and frames at their bare cost"),
        (f"cpu.{state}.xvfb", "  the X server"))]
    + [("machine.wakeup_us", "machine: CPU of a bare wake-up (100 a second)"),
       ("machine.frame_us", f"machine: CPU a bare frame adds (a {FLOOR_FRAME} put, with the X server's)"),
       ("memory.peak_kib", "memory: peak RSS over the session"),
       ("memory.growth_kib", "memory: RSS growth, 1st to last visit (worst section)"),
       ("memory.first_visit_kib", "  RSS after its 1st visit"), ("memory.last_visit_kib", "  RSS after its last visit"),
       ("start_ms", "start: launch to first presented frame"),
       ("start.fade_after_present_ms", "  first frame to the first fade step"),
       ("keys.menu.median", "key to picture, menu: median"), ("keys.menu.p99", "key to picture, menu: 99th pct"),
       ("keys.menu.presses", "  presses a run"),
       ("keys.page.median", "key to picture, page: median"), ("keys.page.p99", "key to picture, page: 99th pct"),
       ("keys.page.presses", "  presses a run")]
    + [row for ms in WAITS_MS for row in ((f"delay.{ms}.median_err", f"delayMs({ms}) error: median"),
                                          (f"delay.{ms}.worst_err", f"delayMs({ms}) error: worst"))]
    + [("fade_ms", "a whole fade (every fade of the sessions)"), ("menu.passes_per_s", "menu: passes a second"),
       ("menu.arrow_cycle_ms", "menu: the arrow's 25-pass cycle"),
       ("farewell.music_fade_ms", "farewell: the music's fade"),
       ("audio.buffer_ms", "audio: device buffer latency"),
       ("audio.idle.underruns", "audio: underruns on a page with music"),
       ("audio.idle.thread_cpu", "  the audio thread's CPU"), ("audio.idle.seconds", "  over"),
       ("audio.busy.underruns", "audio: underruns, every core busy (stress-ng)"),
       ("audio.busy.thread_cpu", "  the audio thread's CPU"), ("audio.busy.seconds", "  over"),
       ("audio.session_underruns", "audio: underruns over a whole session"),
       ("runner.tour_speed", "runner: whole-issue tour, virtual / wall time"),
       ("runner.hour_wall_s", "runner: wall time of an hour in the menu")]
    + [row for state, label in IDLE_STATES for row in (
        (f"idle.{state}", f"no records, {label}: CPU, quill"),
        (f"idle.{state}.switches", "  its threads' voluntary switches a second"),
        (f"idle.{state}.xvfb", "  the X server"))]
    + [("minimised", "menu minimised (unmapped): CPU, quill"), ("minimised.wakeups", "  its threads' wake-ups a second"),
       ("minimised.main", "  the program's thread: CPU"), ("minimised.main.wakeups", "    its wake-ups a second"),
       ("minimised.others", "  the other threads (the sound's): CPU"),
       ("minimised.others.wakeups", "    their wake-ups a second"),
       ("minimised.sleeper", f"  a bare sleeper at {SLEEPER_HZ} Hz: CPU"),
       ("minimised.sleeper.wakeups", "    its wake-ups a second")]
    + [row for state, label in (("window", "in its window"), ("full", "in full screen")) for row in (
        (f"fullscreen.{state}", f"menu {label}: CPU, quill + X server"), (f"fullscreen.{state}.quill", "  quill's process"),
        (f"fullscreen.{state}.xvfb", "  the X server"), (f"fullscreen.{state}.wakeups", "  its threads' wake-ups a second"))]
    + [("fullscreen.ratio", "full screen over the window, in the same run")])
ORDER = {name: index for index, (name, _) in enumerate(ROWS)}
# Which part measures a row of the table, by the start of its name.
PART_OF = (("start", "start"), ("delay.", "delay"), ("runner.", "runner"), ("audio.session", "session"),
           ("audio.", "audio"), ("idle.", "idle"), ("minimised", "minimised"), ("fullscreen.", "fullscreen"),
           ("", "session"))
LABELS = dict(ROWS)


class Bench:
    def __init__(self, arguments, work):
        self.quills = [os.path.realpath(quill) for quill in arguments.quills]
        self.durations = Durations(arguments.quick, arguments.seconds)
        self.runs = arguments.runs if arguments.runs else (1 if arguments.quick else 3)
        self.parts = arguments.parts
        self.audio = arguments.audio
        self.snaps = arguments.snaps
        self.work = work
        self.run = 0
        self.xvfb, self.display = start_xvfb(work, arguments.screen)
        # For each program: its figures, {name: {"values": [...], "unit": ...}}, and its
        # micro-benchmarks' times.
        self.figures_of = {quill: {} for quill in self.quills}
        self.micro_of = {quill: {} for quill in self.quills}
        self.notes = []
        self.select(self.quills[0])

    def select(self, quill):
        """The program the next measures run, the other programs taken from its build."""
        self.quill = quill
        self.build = os.path.dirname(os.path.dirname(quill))
        self.figures = self.figures_of[quill]

    def environment(self):
        """The programs' environment: the private X server, SDL's audio driver."""
        environment = dict(os.environ, DISPLAY=self.display)
        if self.audio != "system":
            environment["SDL_AUDIODRIVER"] = self.audio
        return environment

    def program(self, *path):
        found = os.path.join(self.build, *path)
        if not os.access(found, os.X_OK):
            raise BenchError(f"no program at {found}")
        return found

    def note(self, text):
        if text not in self.notes:
            self.notes.append(text)

    def add(self, name, value, unit):
        self.figures.setdefault(name, {"values": [], "unit": unit})["values"].append(value)

    def session_figures(self, figures):
        for key, value in figures.items():
            if key.startswith("cpu."):
                for part, share in value.items():
                    self.add(key if part == "total" else f"{key}.{part}", share,
                             "/s" if part in ("wakeups", "frames") else "%")
            elif key.startswith("keys."):
                self.add(key + ".median", value["median"], "ms")
                self.add(key + ".p99", value["p99"], "ms")
                self.add(key + ".presses", value["presses"], "")
            elif key == "memory.visits":
                growth = {s: v["last_kib"] - v["first_kib"] for s, v in value.items()}
                worst = max(growth, key=growth.get)
                self.add("memory.growth_kib", growth[worst], "KiB")
                self.add("memory.first_visit_kib", value[worst]["first_kib"], "KiB")
                self.add("memory.last_visit_kib", value[worst]["last_kib"], "KiB")
            elif key == "fades_ms":
                for fade in value:
                    self.add("fade_ms", fade, "ms")
            elif value is not None:
                self.add(key, value, {"memory.peak_kib": "KiB", "menu.passes_per_s": "/s",
                                      "audio.session_underruns": ""}.get(key, "ms"))

    def measure_session(self):
        wakeup_us = measure_wake_floor(self)
        frame_us = measure_frame_floor(self, wakeup_us)
        self.add("machine.wakeup_us", wakeup_us, "us")
        self.add("machine.frame_us", frame_us, "us")
        figures = SessionRun(self, self.run).run()
        for name, shares in figures.items():
            if name.startswith("cpu."):
                # What the process's wake-ups and the frames it shows alone would cost
                # at the bare prices, the X server's share of the frames included.
                shares["floor"] = (shares["wakeups"] * wakeup_us + shares["frames"] * frame_us) / 1e4
        self.session_figures(figures)

    def measure_start(self):
        for start in measure_starts(self):
            self.add("start_ms", start["start_ms"], "ms")
            self.add("start.fade_after_present_ms", start["start.fade_after_present_ms"], "ms")
            self.note(f"start: first frame in {start['first_frame']}")

    def measure_idle(self):
        for state, shares in measure_idle(self).items():
            self.add(f"idle.{state}", shares["quill"], "%")
            self.add(f"idle.{state}.switches", shares["switches"], "/s")
            self.add(f"idle.{state}.xvfb", shares["xvfb"], "%")

    def measure_minimised(self):
        shares, _ = measure_menu_state(self, "hidden")
        self.add("minimised", shares["quill"], "%")
        self.add("minimised.wakeups", shares["wakeups"], "/s")
        for thread in ("main", "others"):
            self.add(f"minimised.{thread}", shares[thread], "%")
            self.add(f"minimised.{thread}.wakeups", shares[f"{thread}_wakeups"], "/s")
        sleeper = measure_sleeper(self)
        self.add("minimised.sleeper", sleeper["cpu"], "%")
        self.add("minimised.sleeper.wakeups", sleeper["wakeups"], "/s")

    def measure_fullscreen(self):
        totals = {}
        for state in ("window", "full"):
            shares, geometry = measure_menu_state(self, state)
            totals[state] = shares["total"]
            self.add(f"fullscreen.{state}", shares["total"], "%")
            self.add(f"fullscreen.{state}.quill", shares["quill"], "%")
            self.add(f"fullscreen.{state}.xvfb", shares["xvfb"], "%")
            self.add(f"fullscreen.{state}.wakeups", shares["wakeups"], "/s")
            self.note(f"menu {'in full screen' if state == 'full' else 'in its window'}: {geometry}")
        # The two measured back to back in one run, so that the machine's drift moves both.
        if totals["window"] > 0:
            self.add("fullscreen.ratio", totals["full"] / totals["window"], "x")

    def measure_delay(self):
        for ms, errors in measure_delays(self).items():
            self.add(f"delay.{ms}.median_err", statistics.median(errors) / 1000, "ms")
            self.add(f"delay.{ms}.worst_err", max(errors, key=abs) / 1000, "ms")

    def measure_runner_part(self):
        for key, value in measure_runner(self).items():
            self.add(f"runner.{key}", value, "x" if key == "tour_speed" else "s")

    def measure_audio(self):
        audio = measure_audio(self)
        self.add("audio.buffer_ms", audio.pop("buffer_ms"), "ms")
        self.note(f"audio: SDL's {audio.pop('driver')} driver")
        for load, values in audio.items():
            self.add(f"audio.{load}.underruns", values["underruns"], "")
            self.add(f"audio.{load}.thread_cpu", values["audio_cpu"], "%")
            self.add(f"audio.{load}.seconds", values["seconds"], "s")

    def measure_micro(self):
        self.micro_of[self.quill] = measure_micro(self)
        if not self.micro_of[self.quill]:
            raise BenchError("quill_bench reported no benchmark")

    def measure(self):
        """Every run measures each part of every program in turn; the audio and micro parts,
        long or repeated by themselves, once a program after the runs."""
        each_run = (("session", self.measure_session), ("start", self.measure_start), ("idle", self.measure_idle),
                    ("minimised", self.measure_minimised), ("fullscreen", self.measure_fullscreen),
                    ("delay", self.measure_delay), ("runner", self.measure_runner_part))
        for self.run in range(1, self.runs + 1):
            for quill in self.quills:
                self.select(quill)
                for part, measure in each_run:
                    if part in self.parts:
                        measure()
        for quill in self.quills:
            self.select(quill)
            if "audio" in self.parts:
                self.measure_audio()
            if "micro" in self.parts:
                self.measure_micro()
            missing = [name for name, _ in ROWS if name not in self.figures
                       and next(part for start, part in PART_OF if name.startswith(start)) in self.parts]
            if missing:
                raise BenchError(f"figures missing ({quill}): {', '.join(missing)}")

    def summary(self, quill):
        summary = {}
        for name, figure in self.figures_of[quill].items():
            entry = dict(spread(figure["values"]), unit=figure["unit"])
            if name in GOALS:
                goal, test = GOALS[name]
                entry["goal"] = goal
                entry["pass"] = test(entry["median"]) if test else None
            summary[name] = entry
        return summary


def machine():
    with open("/proc/cpuinfo") as cpuinfo:
        model = next((line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name")), "unknown")
    return {"cores": os.cpu_count(), "cpu": model,
            "gpu": "yes (/dev/dri)" if os.path.exists("/dev/dri") else "none", "load": os.getloadavg()}


def emulator_figures(bench):
    side = os.path.join(HERE, "bench", "emulator", "side.py")
    if not os.path.exists(side):
        print(f"emulator comparison skipped: {os.path.relpath(side, HERE)} is not there")
        return None
    spec = importlib.util.spec_from_file_location("emulator_side", side)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    try:
        return module.figures(bench.display, bench.durations.state_s, bench.runs)
    except BenchError as error:
        print(f"emulator comparison skipped: {error}")
        return None


def fmt(value):
    if value is None:
        return "-"
    if isinstance(value, int) or abs(value) >= 1000:
        return f"{value:.0f}"
    return f"{value:.3g}" if abs(value) < 1 else f"{value:.1f}"


def emulator_cell(name, summary, emulator):
    """The emulator's median beside one of our figures, and the ratio ours / its."""
    if name.startswith("cpu.") and name.count(".") == 1:
        candidates = [emulator.get(name[4:], {}).get("cpu_pct")]
    else:
        field = {"start_ms": "start_ms", "memory.peak_kib": "rss_kib"}.get(name)
        candidates = [figures.get(field) for figures in emulator.values()] if field else []
    theirs = next((c["median"] for c in candidates if c), None)
    if theirs is None:
        return ""
    return f"{fmt(theirs)} ({summary[name]['median'] / theirs:.2f}x)" if theirs else fmt(theirs)


def print_table(summary, micro, emulator):
    rows = [("figure", "median", "min", "max", "unit", "runs", "goal", "")]
    if emulator:
        rows[0] += ("emulator (ours/its)",)
    for name in sorted(summary, key=lambda n: (ORDER.get(n, len(ORDER)), n)):
        entry = summary[name]
        verdict = "" if entry.get("pass") is None else ("ok" if entry["pass"] else "MISSED")
        row = (LABELS.get(name, name), fmt(entry["median"]), fmt(entry["min"]), fmt(entry["max"]),
               entry["unit"], str(entry["runs"]), entry.get("goal", ""), verdict)
        if emulator:
            row += (emulator_cell(name, summary, emulator),)
        rows.append(row)
    for name, times in micro.items():
        values = spread(times)
        rows.append((f"micro: {name}", fmt(values["median"] / 1000), fmt(values["min"] / 1000),
                     fmt(values["max"] / 1000), "us", str(values["runs"]), "", "") + (("",) if emulator else ()))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for row in rows:
        print("  ".join(cell.ljust(width) if i == 0 else cell.rjust(width)
                        for i, (cell, width) in enumerate(zip(row, widths))).rstrip())


def parse_arguments():
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("quills", nargs="*", metavar="QUILL", default=[os.path.join(HERE, "build", "apps", "quill")],
                         help="the built magazine (several: measured in turn in every run)")
    options.add_argument("--quick", action="store_true", help="a few seconds a state (CI's form)")
    options.add_argument("--runs", type=int, help="runs a figure (default 3; --quick: 1)")
    options.add_argument("--json", help="write the figures to this file")
    options.add_argument("--parts", default=",".join(PARTS), help="comma-separated, of: " + ", ".join(PARTS))
    options.add_argument("--seconds", type=float, help="the idle, minimised and fullscreen measures (default 10)")
    options.add_argument("--screen", default="1280x1024x24", help="the private X server's screen, WxHxDEPTH")
    options.add_argument("--audio", default="dummy", help='SDL\'s audio driver ("system": SDL chooses)')
    options.add_argument("--snaps", help="a picture of the window as each idle measure starts, into this folder")
    options.add_argument("--emulator", action="store_true", help="the emulator's figures beside ours")
    arguments = options.parse_args()
    arguments.parts = arguments.parts.split(",")
    unknown = set(arguments.parts) - set(PARTS)
    if unknown:
        options.error(f"no part {', '.join(sorted(unknown))}")
    if len({os.path.realpath(quill) for quill in arguments.quills}) < len(arguments.quills):
        options.error("a QUILL named twice")
    return arguments


def tools_missing(arguments):
    needed = ["Xvfb", "xdotool"] + (["stress-ng"] if "audio" in arguments.parts else [])
    needed += ["import"] if arguments.snaps else []
    return [tool for tool in needed if not shutil.which(tool)]


def report(bench, arguments, emulator, seconds):
    about = machine()
    print(f"quill-bench.py on {about['cores']} cores ({about['cpu']}), GPU: {about['gpu']}, "
          f"{bench.runs} run(s){', quick form' if arguments.quick else ''}, {seconds:.0f} s; "
          + "; ".join(bench.notes + ["CPU in % of one core: quill + X server (parts: .quill .audio .xvfb)"]))
    summaries = {quill: bench.summary(quill) for quill in bench.quills}
    for quill in bench.quills:
        if len(bench.quills) > 1:
            print(f"\n{quill}:")
        print_table(summaries[quill], bench.micro_of[quill], emulator)
    if arguments.json:
        first = bench.quills[0]
        figures = {"figures": summaries[first],
                   "micro_ns": {name: spread(times) for name, times in bench.micro_of[first].items()}}
        if len(bench.quills) > 1:
            figures["figures_of"] = summaries
        with open(arguments.json, "w") as out:
            json.dump({"machine": about, "command": " ".join(sys.argv), "runs": bench.runs, "quick": arguments.quick,
                       "programs": bench.quills, **figures, "emulator": emulator}, out, indent=1)


def main():
    arguments = parse_arguments()
    missing = tools_missing(arguments)
    if missing:
        print(f"quill-bench.py: {', '.join(missing)} missing (scripts/dev.sh setup installs it)", file=sys.stderr)
        return 69
    if arguments.snaps:
        os.makedirs(arguments.snaps, exist_ok=True)
    began = time.monotonic()
    # The trace and records in memory where there is a tmpfs: written to a disk's file
    # system, each flushed line also updates the file's times in its journal, a cost
    # of the measuring that a reader's run does not have (0.05-0.1 points in the farewell).
    memory = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(dir=memory) as work:
        try:
            bench = Bench(arguments, work)
        except BenchError as error:
            print(f"quill-bench.py: {error}", file=sys.stderr)
            return 1
        try:
            for quill in bench.quills:
                if not os.access(quill, os.X_OK):
                    raise BenchError(f"no program at {quill}")
            bench.measure()
            emulator = emulator_figures(bench) if arguments.emulator else None
        except (BenchError, subprocess.SubprocessError, OSError) as error:
            print(f"quill-bench.py: {error}", file=sys.stderr)
            return 1
        finally:
            stop(bench.xvfb)
    report(bench, arguments, emulator, time.monotonic() - began)
    return 0


if __name__ == "__main__":
    sys.exit(main())
