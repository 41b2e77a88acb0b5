#!/usr/bin/env python3
"""Start-up benchmark: process start to first page finished, for the app and
for a bare WebKitGTK program loading the same demo page, alternated in one run.
Also the peak memory (resident set) of each: the UI process plus every WebKit
child process it starts. A program a person runs, not a test."""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class PeakSampler(threading.Thread):
    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.stop = pid, 0, threading.Event()

    def run(self):
        while not self.stop.is_set():
            self.peak = max(self.peak, sum(rss_kib(p) for p in descendants(self.pid)))
            time.sleep(0.01)


def kill_tree(proc):
    pids = descendants(proc.pid)
    for pid in reversed(pids):
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        proc.wait()


def one_run(cmd, marker, env, timeout):
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    sampler = PeakSampler(proc.pid)
    sampler.start()
    elapsed = None
    deadline = start + timeout
    try:
        for line in proc.stdout:
            if line.rstrip("\n") == marker:
                elapsed = time.monotonic() - start
                break
            if time.monotonic() > deadline:
                break
    finally:
        sampler.stop.set()
        sampler.join()
        kill_tree(proc)
    if elapsed is None:
        raise RuntimeError(f"{cmd[0]} did not report a finished page within {timeout} s")
    return elapsed, sampler.peak


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()

    service = subprocess.Popen([args.service, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = service.stdout.readline().strip()
    if not line.startswith("listening on "):
        sys.exit(f"demo service did not start: {line!r}")
    url = line[len("listening on "):]

    env = dict(os.environ)
    times = {"app": [], "bare": []}
    peaks = {"app": [], "bare": []}
    try:
        with tempfile.TemporaryDirectory() as scratch:
            for i in range(args.runs):
                order = ("app", "bare") if i % 2 == 0 else ("bare", "app")
                for kind in order:
                    data = os.path.join(scratch, f"{kind}-{i}")
                    os.makedirs(data)
                    if kind == "app":
                        cmd = [args.app, "--base-url", url, "--cookie-domain", "127.0.0.1", "--data-dir", data]
                        marker = "webView didFinish"
                        run_env = env
                    else:
                        cmd = [args.bare, url]
                        marker = "finished"
                        run_env = dict(env, BARE_DATA_DIR=data)
                    elapsed, peak = one_run(cmd, marker, run_env, args.timeout)
                    times[kind].append(elapsed)
                    peaks[kind].append(peak)
                    print(f"run {i + 1:2d} {kind:4s} {elapsed * 1000:7.0f} ms  peak {peak / 1024:6.0f} MiB", flush=True)
    finally:
        service.terminate()
        service.wait()

    med = {k: statistics.median(v) for k, v in times.items()}
    mem = {k: statistics.median(v) for k, v in peaks.items()}
    print()
    print(f"start to first page finished, median of {args.runs}: app {med['app'] * 1000:.0f} ms, "
          f"bare {med['bare'] * 1000:.0f} ms, ratio app/bare {med['app'] / med['bare']:.2f}")
    print(f"peak memory (UI + WebKit processes), median: app {mem['app'] / 1024:.0f} MiB, "
          f"bare {mem['bare'] / 1024:.0f} MiB, ratio app/bare {mem['app'] / mem['bare']:.2f}")


if __name__ == "__main__":
    main()
