#!/usr/bin/env python3
"""What a DOS emulator costs running two small programs of ours that do, pass
after pass, what the magazine's menu and an article page do.

    bench/emulator/side.py [--seconds S] [--runs N] [--snaps DIR] [--ours QUILL]

menu.asm and page.asm beside this file are assembled with nasm into a
temporary folder and each run under Debian's dosbox at its defaults (a fresh
HOME, so no dosbox.conf of the user's is read; SDL's dummy audio, as the
magazine's own window benchmarks use, so the emulator mixes its sound as on a
machine with a sound device) on a private Xvfb, started as
`dosbox PROG.COM -exit`. For each program and run:

  start_ms    launch to the emulator's window showing its first picture (its
              splash screen): the window found by its name and its pixels read
              every 2 ms;
  program_ms  launch to the window showing the program's own mode-13h picture
              (its colour bands at three places);
  cpu_pct     the emulator's utime + stime (all its threads) over S seconds
              from then, as a share of one core; xvfb_pct the X server's;
  rss_kib     the emulator's peak resident set (VmHWM) at the end.

Esc then ends the program (which also shows its keyboard poll works) and the
emulator with it. Prints a table of medians with their ranges. With --snaps,
a capture of each program's window (imagemagick's import) is saved at the end
of each measure. With --ours, bench/quill-bench.py --parts idle runs the built
magazine as many times and the table gains its menu and page figures and the
ratio ours / the emulator's.

figures(display, seconds, runs) gives the same figures to another benchmark,
on its X server; it raises BenchError saying why when dosbox, nasm or
xdotool is missing.
"""
import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from benchlib import BenchError, cpu_seconds, memory_kib, spread, start_xvfb, stop  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.dirname(os.path.dirname(HERE))
STATES = ("menu", "page")
FIGURES = ("cpu_pct", "xvfb_pct", "start_ms", "program_ms", "rss_kib")
WINDOW_NAME = b"DOSBox"
DEADLINE_S = 30.0
LOOK_S = 0.002
# Where both programs' colour bands lie (x, y in the 320x200 picture) and which
# channel is at full there: colours 32 (blue), 40 (red) and 48 (green) of the
# BIOS palette.
BAND_SAMPLES = ((20, 4, "blue"), (20, 68, "red"), (20, 132, "green"))
CHANNEL_SHIFT = {"red": 16, "green": 8, "blue": 0}
FULL, DARK = 200, 60
SAMPLE_COUNT = 8  # points along the window's diagonal for its first picture
ESCAPE_KEY = "Escape"


def tools_missing():
    """The reason the comparison cannot run here, or None."""
    for tool, package in (("dosbox", "dosbox"), ("nasm", "nasm"), ("xdotool", "xdotool")):
        if shutil.which(tool) is None:
            return f"{tool} is not installed (Debian: apt-get install {package}); the emulator is left out"
    return None


def assemble(work):
    """{state: path of its .COM}, assembled from the .asm files beside this file."""
    programs = {}
    for state in STATES:
        program = os.path.join(work, state.upper() + ".COM")
        result = subprocess.run(["nasm", "-f", "bin", "-i", HERE + os.sep, "-o", program,
                                 os.path.join(HERE, state + ".asm")],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise BenchError(f"nasm failed on {state}.asm: {result.stderr.strip()}")
        programs[state] = program
    return programs


def x_server_pid(display):
    """The process listening on the display's socket (the X server)."""
    number = display.split(":")[1].split(".")[0]
    path = f"/tmp/.X11-unix/X{number}"
    with open("/proc/net/unix") as table:
        inodes = {line.split()[6] for line in table.readlines()[1:]
                  if len(line.split()) > 7 and line.split()[7].lstrip("@") == path}
    links = {f"socket:[{inode}]" for inode in inodes}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if any(os.readlink(f"/proc/{pid}/fd/{fd}") in links for fd in os.listdir(f"/proc/{pid}/fd")):
                return int(pid)
        except OSError:
            continue
    raise BenchError(f"no X server found for display {display}")


class XScreen:
    """Just enough of Xlib, through ctypes, to find a top-level window by its
    name and read its pixels without an X error ending this process."""

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetPixel.restype = ctypes.c_ulong
        x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window may go between two requests; its errors are ignored.
        self._on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        x.XSetErrorHandler(self._on_error)
        self._x = x
        self._display = x.XOpenDisplay(display.encode())
        if not self._display:
            raise BenchError(f"cannot open display {display}")
        self._root = x.XDefaultRootWindow(self._display)

    def close(self):
        self._x.XCloseDisplay(self._display)

    def window_named(self, prefix):
        """A top-level window whose name begins with prefix, or None."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self._x.XQueryTree(self._display, self._root, ctypes.byref(root), ctypes.byref(parent),
                                  ctypes.byref(children), ctypes.byref(count)):
            return None
        try:
            for i in range(count.value):
                name = ctypes.c_char_p()
                if self._x.XFetchName(self._display, children[i], ctypes.byref(name)) and name.value:
                    found = name.value.startswith(prefix)
                    self._x.XFree(name)
                    if found:
                        return children[i]
        finally:
            if children:
                self._x.XFree(children)
        return None

    def size(self, window):
        """(width, height) of a window, or None."""
        root = ctypes.c_ulong()
        x, y, width, height, border, depth = (ctypes.c_int(), ctypes.c_int(), ctypes.c_uint(), ctypes.c_uint(),
                                              ctypes.c_uint(), ctypes.c_uint())
        if not self._x.XGetGeometry(self._display, window, *map(ctypes.byref, (root, x, y, width, height,
                                                                               border, depth))):
            return None
        return width.value, height.value

    def pixel(self, window, x, y):
        """0xRRGGBB of one pixel of a (mapped) window, or None."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self._x.XGetImage(self._display, window, x, y, 1, 1, all_planes, z_pixmap)
        if not image:
            return None
        value = self._x.XGetPixel(image, 0, 0)
        self._x.XDestroyImage(image)
        return value & 0xFFFFFF


def first_picture_shown(screen, window):
    """Anything but black along the window's diagonal."""
    size = screen.size(window)
    if not size:
        return False
    width, height = size
    for k in range(1, SAMPLE_COUNT + 1):
        value = screen.pixel(window, width * k // (SAMPLE_COUNT + 1), height * k // (SAMPLE_COUNT + 1))
        if value:
            return True
    return False


def program_shown(screen, window):
    """The programs' colour bands at their places, whatever the window's scale."""
    size = screen.size(window)
    if not size:
        return False
    width, height = size
    for x, y, channel in BAND_SAMPLES:
        value = screen.pixel(window, x * width // 320, y * height // 200)
        if value is None:
            return False
        levels = {name: value >> shift & 0xFF for name, shift in CHANNEL_SHIFT.items()}
        if levels[channel] < FULL or any(level > DARK for name, level in levels.items() if name != channel):
            return False
    return True


def wait_for(condition, process, what):
    """Polls condition() every LOOK_S until it holds; the time it did."""
    deadline = time.monotonic() + DEADLINE_S
    while True:
        result = condition()
        if result:
            return time.monotonic(), result
        if process.poll() is not None:
            raise BenchError(f"dosbox ended (status {process.returncode}) before {what}")
        if time.monotonic() > deadline:
            raise BenchError(f"no {what} within {DEADLINE_S:.0f} s")
        time.sleep(LOOK_S)


def one_run(program, display, xvfb_pid, seconds, work, snap=None):
    """The figures of one run of one program under dosbox."""
    home = tempfile.mkdtemp(dir=work)
    environment = dict(os.environ, DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy")
    screen = XScreen(display)
    launched = time.monotonic()
    log_path = os.path.join(home, "dosbox.log")
    with open(log_path, "w") as log:
        emulator = subprocess.Popen(["dosbox", program, "-exit"], cwd=home, env=environment,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    try:
        _, window = wait_for(lambda: screen.window_named(WINDOW_NAME), emulator, "dosbox window")
        drawn, _ = wait_for(lambda: first_picture_shown(screen, window), emulator, "first picture")
        up, _ = wait_for(lambda: program_shown(screen, window), emulator, "picture of the program")
        cpu0, xvfb0, wall0 = cpu_seconds(emulator.pid), cpu_seconds(xvfb_pid), time.monotonic()
        time.sleep(seconds)
        cpu1, xvfb1, wall1 = cpu_seconds(emulator.pid), cpu_seconds(xvfb_pid), time.monotonic()
        rss = memory_kib(emulator.pid)
        if snap:
            subprocess.run(["import", "-display", display, "-window", str(window), snap], check=True)
        end_program(display, window, emulator)
    except BenchError as error:
        with open(log_path) as log:
            said = " / ".join(log.read().split("\n")[-4:]).strip(" /")
        raise BenchError(f"{error} (dosbox said: {said or 'nothing'})") from None
    finally:
        stop(emulator)
        screen.close()
    wall = wall1 - wall0
    return {"cpu_pct": 100 * (cpu1 - cpu0) / wall, "xvfb_pct": 100 * (xvfb1 - xvfb0) / wall,
            "start_ms": 1000 * (drawn - launched), "program_ms": 1000 * (up - launched), "rss_kib": rss}


def end_program(display, window, emulator):
    """Esc to the program, which ends it and the emulator (with -exit)."""
    environment = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=environment, check=True)
    subprocess.run(["xdotool", "key", ESCAPE_KEY], env=environment, check=True)
    try:
        emulator.wait(DEADLINE_S)
    except subprocess.TimeoutExpired:
        raise BenchError(f"the program did not end on {ESCAPE_KEY}") from None


def figures(display, seconds, runs, snaps=None):
    """{state: {figure: spread}} of `runs` runs of each program, measured over
    `seconds` each, on the X server at `display`."""
    missing = tools_missing()
    if missing:
        raise BenchError(missing)
    xvfb_pid = x_server_pid(display)
    with tempfile.TemporaryDirectory() as work:
        programs = assemble(work)
        results = {}
        for state in STATES:
            runs_of_state = []
            for run in range(runs):
                snap = os.path.join(snaps, f"{state}-{run + 1}.png") if snaps else None
                runs_of_state.append(one_run(programs[state], display, xvfb_pid, seconds, work, snap))
            results[state] = {figure: spread(run[figure] for run in runs_of_state) for figure in FIGURES}
        return results


def ours(quill, runs):
    """{state: {"cpu_pct", "xvfb_pct"}: spread} of the magazine in the menu and on a page, with
    none of the benchmark's records (bench/quill-bench.py --parts idle)."""
    with tempfile.TemporaryDirectory() as work:
        figures_file = os.path.join(work, "idle.json")
        result = subprocess.run([os.path.join(TREE, "bench", "quill-bench.py"), "--parts", "idle", "--runs", str(runs),
                                 "--json", figures_file, quill], capture_output=True, text=True)
        if result.returncode != 0:
            raise BenchError(f"quill-bench.py --parts idle failed: {result.stderr.strip()}")
        with open(figures_file) as figures:
            measured = json.load(figures)["figures"]
    return {state: {"cpu_pct": measured[f"idle.{state}"], "xvfb_pct": measured[f"idle.{state}.xvfb"]}
            for state in STATES}


def shown(figure):
    return f"{figure['median']:.1f} ({figure['min']:.1f}-{figure['max']:.1f})"


def print_table(emulator, magazine):
    print(f"{'':6} {'dosbox CPU %':>18} {'its Xvfb %':>16} {'start ms':>20} {'program ms':>22} {'VmHWM KiB':>26}")
    for state in STATES:
        e = emulator[state]
        print(f"{state:6} {shown(e['cpu_pct']):>18} {shown(e['xvfb_pct']):>16} {shown(e['start_ms']):>20} "
              f"{shown(e['program_ms']):>22} {shown(e['rss_kib']):>26}")
    if not magazine:
        return
    print(f"\n{'':6} {'quill CPU %':>18} {'its Xvfb %':>16} {'ours/dosbox, process':>22} {'with Xvfb':>10}")
    for state in STATES:
        q, e = magazine[state], emulator[state]
        alone = q["cpu_pct"]["median"] / e["cpu_pct"]["median"]
        total = ((q["cpu_pct"]["median"] + q["xvfb_pct"]["median"]) /
                 (e["cpu_pct"]["median"] + e["xvfb_pct"]["median"]))
        print(f"{state:6} {shown(q['cpu_pct']):>18} {shown(q['xvfb_pct']):>16} {alone:>22.2f} {total:>10.2f}")


def main():
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("--seconds", type=float, default=20.0)
    options.add_argument("--runs", type=int, default=3)
    options.add_argument("--snaps", help="folder for a capture of each program's window")
    options.add_argument("--ours", metavar="QUILL", help="the built magazine, measured by quill-bench.py --parts idle")
    arguments = options.parse_args()
    missing = tools_missing()
    if missing:
        print(f"side.py: {missing}")
        return
    if arguments.snaps:
        os.makedirs(arguments.snaps, exist_ok=True)
    try:
        with tempfile.TemporaryDirectory() as work:
            xvfb, display = start_xvfb(work)
            try:
                emulator = figures(display, arguments.seconds, arguments.runs, arguments.snaps)
            finally:
                stop(xvfb)
        magazine = ours(os.path.realpath(arguments.ours), arguments.runs) if arguments.ours else None
    except BenchError as error:
        print(f"side.py: {error}", file=sys.stderr)
        sys.exit(1)
    print(f"dosbox {arguments.runs} run(s) of {arguments.seconds:g} s a program; median (min-max)")
    print_table(emulator, magazine)


if __name__ == "__main__":
    main()
