#!/usr/bin/env python3
"""Bridge benchmark: the page posts "getLoginInfo", the app answers by
evaluating onReceivedLoginInfo(...) in the page, and the page posts the next,
for the app and for a bare WebKitGTK program with one plain handler that
answers the same way (bench/bare_bridge.c), alternated in one run:
  - round trips one after another: median microseconds per trip;
  - a burst of messages posted at once: time until the last answer, and the
    peak memory (proportional set size of the UI process and every WebKit
    child).
A third program, the same bare one with its handler behind the app's relay
(bench/bare_bridge.c with BARE_RELAY_SCRIPTS), answering as the app must (on
the next turn of the main loop, reading each answer's result), gives what the
engine alone costs for a bridge that knows which frame posted, the least the
app can cost: where that is already above a goal, the goal cannot hold here,
and the script says so.
The page measures the times itself (service/site/e2e/bridge_bench.js) and
reports them through the demo service. A program a person runs, not a test.
Besides the human lines it prints one RESULT line per measure (see bench/run)."""

import argparse
import os
import queue
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import kill_tree, load_line, result_line, start_service  # noqa: E402
from memory import PssSampler  # noqa: E402


class Service:
    def __init__(self, path):
        # The service's errors stay on the terminal.
        self.proc, url = start_service(path, stderr=None)
        self.url = url.rstrip("/")
        self.reports = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("report: bench "):
                self.reports.put(line[len("report: bench "):].split())

    def wait(self, kind, timeout):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"no '{kind}' report within {timeout} s")
            try:
                fields = self.reports.get(timeout=left)
            except queue.Empty:
                continue
            if fields[0] == kind:
                return int(fields[1])

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def one_run(cmd, env, service, kind, timeout):
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    sampler = PssSampler(proc.pid)
    sampler.start()
    try:
        value = service.wait(kind, timeout)
    finally:
        sampler.stop.set()
        sampler.join()
        kill_tree(proc)
    return value, sampler.peak


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--relay-scripts", help="the app's bridge scripts (src/linux/ui/resources)")
    parser.add_argument("--runs", type=int, default=3, help="runs of each program and each kind")
    parser.add_argument("--trips", type=int, default=2000)
    parser.add_argument("--burst", type=int, default=10000)
    parser.add_argument("--timeout", type=float, default=300.0)
    args = parser.parse_args()
    print(load_line(), flush=True)

    service = Service(args.service)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    programs = ("app", "bare", "relay") if args.relay_scripts else ("app", "bare")
    results = {(p, k): [] for p in programs for k in ("trips", "burst")}
    peaks = {p: [] for p in programs}
    try:
        with tempfile.TemporaryDirectory() as scratch:
            for i in range(args.runs):
                for kind, count in (("trips", args.trips), ("burst", args.burst)):
                    # Each program comes first, second and last in turn.
                    order = programs[i % len(programs):] + programs[:i % len(programs)]
                    for program in order:
                        data = os.path.join(scratch, f"{program}-{kind}-{i}")
                        os.makedirs(data)
                        page = f"{service.url}/e2e/bridge_bench.html?{kind}={count}"
                        if program == "app":
                            cmd = [args.app, "--base-url", page, "--cookie-domain", "127.0.0.1", "--data-dir", data,
                                   "--push-broker", "mqtt://127.0.0.1:1"]
                            run_env = env
                        else:
                            cmd = [args.bare, page]
                            run_env = dict(env, BARE_DATA_DIR=data)
                            if program == "relay":
                                run_env["BARE_RELAY_SCRIPTS"] = args.relay_scripts
                        value, peak = one_run(cmd, run_env, service, kind, args.timeout)
                        results[(program, kind)].append(value)
                        if kind == "burst":
                            peaks[program].append(peak)
                        unit = "µs/trip median" if kind == "trips" else f"ms for {count}"
                        print(f"run {i + 1} {program:5s} {kind:5s} {value:8d} {unit}  PSS {peak / 1024:6.0f} MiB",
                              flush=True)
    finally:
        service.stop()

    med = {key: statistics.median(v) for key, v in results.items()}
    mem = {p: statistics.median(v) for p, v in peaks.items()}
    print()
    print(load_line())
    print(f"round trip, median of per-run medians ({args.trips} trips, {args.runs} runs): "
          f"app {med[('app', 'trips')]:.0f} µs, bare {med[('bare', 'trips')]:.0f} µs, "
          f"ratio app/bare {med[('app', 'trips')] / med[('bare', 'trips')]:.2f}")
    print(f"burst of {args.burst}: app {med[('app', 'burst')]:.0f} ms, bare {med[('bare', 'burst')]:.0f} ms, "
          f"ratio {med[('app', 'burst')] / med[('bare', 'burst')]:.2f}; peak PSS app {mem['app'] / 1024:.0f} MiB, "
          f"bare {mem['bare'] / 1024:.0f} MiB")
    goals = {"trips": ("bridge round trip", "µs", 1.05), "burst": (f"bridge burst of {args.burst}", "ms", 1.3)}
    notes = {}
    if "relay" in programs:
        for kind, (measure, unit, limit) in goals.items():
            floor = med[("relay", kind)] / med[("bare", kind)]
            print(f"{measure}: the bare program behind the relay {med[('relay', kind)]:.0f} {unit}, "
                  f"{floor:.2f} x bare; app/relayed bare {med[('app', kind)] / med[('relay', kind)]:.2f}")
            if floor > limit:
                print(f"  the goal {limit} x bare cannot hold on this machine: the engine alone, carrying each "
                      f"post across to a script world that can name the posting frame and answering as the app "
                      f"must, already takes {floor:.2f} x")
                notes[kind] = (f"limit: the bare program behind the app's relay scripts, answering on the next turn "
                               f"and reading each result as the app must (no checks, no log), takes "
                               f"{floor:.2f} x bare; the app takes {med[('app', kind)] / med[('relay', kind)]:.2f} x that")
    for kind, (measure, unit, limit) in goals.items():
        print(result_line(measure, med[("app", kind)], med[("bare", kind)], unit, "<=", limit, notes.get(kind)))


if __name__ == "__main__":
    main()
