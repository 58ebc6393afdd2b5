"""What the benchmarks (and scripts/soak.py) share: a private Xvfb, a
process's CPU time, wake-ups and memory from /proc, JSON-lines files read
while they grow, and a figure's median with its range."""
import json
import os
import signal
import statistics
import subprocess
import threading
import time

TICKS_PER_S = os.sysconf("SC_CLK_TCK")


class BenchError(Exception):
    """A benchmark that cannot go on; its text says why."""


def start_xvfb(work, size="1280x1024x24"):
    """Starts Xvfb on the first free display; returns (process, ":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as display:
        while not number.endswith(b"\n"):
            byte = display.read(1)
            if not byte:
                raise BenchError("Xvfb did not start")
            number += byte
    return xvfb, ":" + number.decode().strip()


def stop(process, grace_s=5):
    """SIGTERM, then SIGKILL after grace_s; waits for the end either way."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace_s)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run_timed(command, timeout_s, **popen):
    """Runs command to its end; (exit status, wall seconds from start to end). The end is
    waited for in one blocking wait (subprocess's own wait with a timeout polls, with
    sleeps of up to 50 ms, which would add to a short run's time); a run past timeout_s
    is killed and raises BenchError."""
    began = time.monotonic()
    process = subprocess.Popen(command, **popen)
    watchdog = threading.Timer(timeout_s, process.kill)
    watchdog.start()
    try:
        status = process.wait()
    finally:
        watchdog.cancel()
    wall_s = time.monotonic() - began
    if wall_s >= timeout_s:
        raise BenchError(f"{os.path.basename(command[0])} did not end within {timeout_s:.0f} s")
    return status, wall_s


def json_lines(path):
    """The whole lines of a JSON-lines file that may still be being written."""
    try:
        with open(path) as lines:
            return [json.loads(line) for line in lines if line.endswith("\n")]
    except FileNotFoundError:
        return []


def _stat_fields(path):
    with open(path) as stat:
        text = stat.read()
    # The fields after the command name's closing ")", which may hold spaces.
    return text[text.rindex(")") + 2:].split()


def cpu_seconds(pid, tid=None):
    """utime + stime of a process (all its threads), or of one of its threads."""
    path = f"/proc/{pid}/stat" if tid is None else f"/proc/{pid}/task/{tid}/stat"
    fields = _stat_fields(path)
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_S


def run_seconds(pid):
    """A process's time on a processor, summed over its threads from the scheduler's
    nanosecond count (those that have ended are not counted). Finer than
    cpu_seconds' clock ticks, for short measures."""
    return sum(seconds for seconds, _ in thread_times(pid).values())


def thread_times(pid):
    """{thread id: (seconds on a processor, times put on one)} of a running process's
    threads, from schedstat (its third field counts the times a thread ran: each
    wake-up is one)."""
    times = {}
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
                fields = schedstat.read().split()
            times[int(thread)] = (int(fields[0]) / 1e9, int(fields[2]))
        except FileNotFoundError:
            pass
    return times


def threads(pid):
    """{thread id: thread name} of a running process."""
    names = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as comm:
                names[int(tid)] = comm.read().strip()
        except FileNotFoundError:
            pass
    return names


def memory_kib(pid, field="VmHWM"):
    """A VmRSS / VmHWM style line of /proc/PID/status, in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise BenchError(f"no {field} for process {pid}")


def spread(values):
    """{"median", "min", "max", "runs"} of a figure measured several times."""
    values = list(values)
    if not values:
        raise BenchError("a figure with no measurement")
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "runs": len(values)}


def voluntary_switches(pid):
    """The voluntary context switches of a running process's threads (each a sleep that
    ended), summed from /proc/PID/task/*/status."""
    switches = 0
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/status") as status:
                switches += next((int(line.split()[1]) for line in status
                                  if line.startswith("voluntary_ctxt_switches:")), 0)
        except FileNotFoundError:
            pass
    return switches
