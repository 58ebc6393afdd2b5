#!/usr/bin/env python3
"""How quickly the magazine's window shows its first frame, and when the
start-up's first fade step is written after it.

    bench/startup-time.py [QUILL] [--starts N] [--audio DRIVER]

QUILL is the built magazine (default: build/apps/quill of this tree). Each
start runs it on a private Xvfb with QUILL_PRESENT_RECORD and QUILL_TRACE set;
the launch time is taken on the steady clock just before the process is
spawned, the first present's from the window's record (same clock), the first
fade step from the trace (the first DAC write of the fade-out, on the window's
own clock). The program is stopped once that step is in the trace. Prints one
line a start, then the medians. --audio names SDL's audio driver (default
dummy; "system" leaves SDL to choose).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

from benchlib import BenchError, json_lines, start_xvfb, stop

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEADLINE_S = 10.0
LOOK_S = 0.01


def fail(message):
    print(f"startup-time.py: {message}", file=sys.stderr)
    sys.exit(1)


def first_fade_write(trace):
    """The trace time (ms) of the fade-out's first DAC write, or None."""
    fading = False
    for entry in trace:
        if entry.get("op") == "fadePalette" and entry.get("args") == ["out"]:
            fading = True
        elif fading and entry.get("op") == "dacWrite":
            return entry["t"]
    return None


def one_start(quill, display, audio, work, index):
    record = os.path.join(work, f"presents-{index}.jsonl")
    trace = os.path.join(work, f"trace-{index}.jsonl")
    environment = dict(os.environ, DISPLAY=display, QUILL_PRESENT_RECORD=record, QUILL_TRACE=trace)
    if audio != "system":
        environment["SDL_AUDIODRIVER"] = audio
    launched_us = time.monotonic_ns() // 1000
    process = subprocess.Popen([quill], env=environment, stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(work, f"quill-{index}.log"), "w"))
    try:
        deadline = time.monotonic() + DEADLINE_S
        fade_ms = None
        while fade_ms is None:
            if time.monotonic() > deadline:
                fail(f"start {index}: no fade step in the trace after {DEADLINE_S} s")
            if process.poll() is not None:
                fail(f"start {index}: quill ended with status {process.returncode}")
            time.sleep(LOOK_S)
            fade_ms = first_fade_write(json_lines(trace))
    finally:
        stop(process)
    presents = json_lines(record)
    if not presents:
        fail(f"start {index}: nothing presented")
    first = presents[0]
    return {
        "launch_to_present_ms": (first["clock"] - launched_us) / 1000,
        "fade_after_present_ms": fade_ms - first["t"] / 1000,
        "mode": first["mode"],
        "dac_level": first["dacLevel"],
    }


def main():
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("quill", nargs="?", default=os.path.join(HERE, "build", "apps", "quill"))
    options.add_argument("--starts", type=int, default=10)
    options.add_argument("--audio", default="dummy")
    arguments = options.parse_args()
    quill = os.path.realpath(arguments.quill)
    if not os.access(quill, os.X_OK):
        fail(f"no program at {quill}")
    with tempfile.TemporaryDirectory() as work:
        try:
            xvfb, display = start_xvfb(work)
        except BenchError as error:
            fail(str(error))
        try:
            results = []
            for index in range(1, arguments.starts + 1):
                result = one_start(quill, display, arguments.audio, work, index)
                results.append(result)
                print(f"start {index:2}: first present {result['launch_to_present_ms']:6.1f} ms after launch "
                      f"(mode {result['mode']:02X}h, DAC level {result['dac_level']}); "
                      f"first fade step {result['fade_after_present_ms']:+6.1f} ms after it")
        finally:
            stop(xvfb)
    presents = [r["launch_to_present_ms"] for r in results]
    fades = [r["fade_after_present_ms"] for r in results]
    print(f"launch -> first present: median {statistics.median(presents):.1f} ms "
          f"(min {min(presents):.1f}, max {max(presents):.1f}) over {len(results)} starts")
    print(f"first present -> first fade step: median {statistics.median(fades):+.1f} ms "
          f"(min {min(fades):+.1f}, max {max(fades):+.1f})")


if __name__ == "__main__":
    main()
