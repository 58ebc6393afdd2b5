#!/usr/bin/env python3
"""The menu with its window hidden (unmapped, as a minimised window is), beside a bare sleeper
at the sound device's rate (quill_wake_bench --hz 43): CPU of one core and wake-ups a second.
With --state window or full, the menu in its window or in full screen (Alt+Enter) instead,
the X server's CPU beside it. Run it under an X server of its own:
    xvfb-run -a [-s "-screen 0 3840x2160x24"] bench/minimised-cpu.py [--state hidden|window|full]
        [--seconds S] [--rounds N] [--threads] QUILL [QUILL...]
Each round measures every QUILL in turn, then the sleeper; prints one JSON line a measure.
With --threads each line also gives every thread's CPU and wake-ups a second, by its name."""
import argparse, glob, json, os, statistics, subprocess, sys, time


def thread_times(pid):
    cpu = wakes = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            run_ns, _, slices = (int(v) for v in open(stat).read().split())
        except (OSError, ValueError):
            continue
        cpu += run_ns
        wakes += slices
    return cpu, wakes


def per_thread(pid):
    threads = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            run_ns, _, slices = (int(v) for v in open(f"{task}/schedstat").read().split())
            name = open(f"{task}/comm").read().strip()
        except (OSError, ValueError):
            continue
        threads[f"{name}/{os.path.basename(task)}"] = (run_ns, slices)
    return threads


def thread_rates(before, after, seconds):
    return {name: {"cpu_pct": round(100 * (run - before[name][0]) / 1e9 / seconds, 4),
                   "wakeups_per_s": round((slices - before[name][1]) / seconds, 1)}
            for name, (run, slices) in after.items() if name in before}


def x_server_pid():
    display = os.environ.get("DISPLAY", "")
    for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
        try:
            words = open(cmdline, "rb").read().split(b"\0")
        except OSError:
            continue
        if words and os.path.basename(words[0]) in (b"Xvfb", b"Xorg") and display.encode() in words:
            return int(cmdline.split("/")[2])
    return None


def window_of(pid):
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "QUILL"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise SystemExit("no window")


def measure_quill(quill, seconds, state, threads):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    process = subprocess.Popen([quill], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = window_of(process.pid)
        time.sleep(6)  # the title's pauses
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "n", "Return"], check=True)
        time.sleep(3)  # the music starts, the menu shows
        if state == "hidden":
            subprocess.run(["xdotool", "windowunmap", "--sync", window], check=True)
        elif state == "full":
            subprocess.run(["xdotool", "key", "alt+Return"], check=True)
        time.sleep(1)
        server = x_server_pid() if state != "hidden" else None
        x0 = thread_times(server)[0] if server else 0
        tasks0 = per_thread(process.pid)
        cpu0, wakes0, t0 = *thread_times(process.pid), time.monotonic()
        time.sleep(seconds)
        cpu1, wakes1, t1 = *thread_times(process.pid), time.monotonic()
        tasks1 = per_thread(process.pid)
        x1 = thread_times(server)[0] if server else 0
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
        result = {"program": quill, "state": state, "cpu_pct": 100 * (cpu1 - cpu0) / 1e9 / (t1 - t0),
                  "wakeups_per_s": (wakes1 - wakes0) / (t1 - t0),
                  "geometry": geometry.split("Geometry:")[-1].strip()}
        if threads:
            result["threads"] = thread_rates(tasks0, tasks1, t1 - t0)
        if server:
            result["x_server_cpu_pct"] = 100 * (x1 - x0) / 1e9 / (t1 - t0)
            result["cpu_pct"] += result["x_server_cpu_pct"]  # the figure: quill + X server
        return result
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--state", choices=["hidden", "window", "full"], default="hidden")
    parser.add_argument("--threads", action="store_true")
    parser.add_argument("quills", nargs="+")
    args = parser.parse_args()
    sleeper = os.path.join(os.path.dirname(os.path.abspath(args.quills[0])), "..", "bench", "quill_wake_bench")
    results = {}
    for _ in range(args.rounds):
        for quill in args.quills:
            result = measure_quill(quill, args.seconds, args.state, args.threads)
            print(json.dumps(result), flush=True)
            results.setdefault(quill, []).append(result["cpu_pct"])
        bare = json.loads(subprocess.run([sleeper, "--hz", "43", "--seconds", str(args.seconds)],
                                         capture_output=True, text=True, check=True).stdout)
        print(json.dumps({"program": "sleeper 43 Hz", "cpu_pct": bare["cpu_pct"], "wakeups_per_s": bare["hz"]}), flush=True)
        results.setdefault("sleeper", []).append(bare["cpu_pct"])
    for name, values in results.items():
        print(f"{name}: median {statistics.median(values):.4f} % of a core ({min(values):.4f}-{max(values):.4f})")


if __name__ == "__main__":
    sys.exit(main())
