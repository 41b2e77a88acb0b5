#!/usr/bin/env python3
"""Start-up benchmark: process start to first page finished, for the app, the
app in lean mode (--lean) and a bare WebKitGTK program loading the same demo
page, alternated in one run. Also the memory of each at its first page: the
peak proportional set size (PSS, so libraries the processes share count once)
of the UI process plus every WebKit child process it starts, from start until
a moment after the first page finished. A program a person runs, not a test.
Besides the human lines it prints one RESULT line per measure (see bench/run).

With --libraries (bench/bare_webkit.c built as bare-webkit-libraries) a fourth
program runs too: the bare one with the libraries the app needs, reading one
value from its page as the app must. Its memory and its start-up time are
the least the app can take; where one is already above its goal, that goal
cannot hold here, and the script says so."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import kill_tree, load_line, result_line, start_service  # noqa: E402
from memory import PssSampler, tree_pss_kib  # noqa: E402


def one_run(cmd, marker, env, timeout, settle):
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    sampler = PssSampler(proc.pid)
    sampler.start()
    elapsed = None
    deadline = start + timeout
    try:
        for line in proc.stdout:
            if line.rstrip("\n") == marker:
                elapsed = time.monotonic() - start
                # What the engine still sets up right after the first page counts too.
                time.sleep(settle)
                sampler.peak = max(sampler.peak, tree_pss_kib(proc.pid))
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


LIBRARIES = ("the bare program with the app's libraries (libadwaita, libsoup, libmosquitto, libsecret), "
             "reading one value from its page")


def libraries_limit(measure, app, bare, libraries, unit, goal, digits, why):
    """Prints how the bare program with the app's libraries compares; returns
    the RESULT note when it alone is above the goal, else None."""
    floor = libraries / bare
    print(f"{measure}, {LIBRARIES}: {libraries:.0f} {unit}, {floor:.{digits}f} x bare; "
          f"app/that {app / libraries:.2f}")
    if floor <= goal:
        return None
    print(f"  the goal {goal} x bare cannot hold: {why} {floor:.{digits}f} x")
    return f"limit: {LIBRARIES}, takes {floor:.{digits}f} x bare; the app takes {app / libraries:.2f} x that"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--libraries", help="the bare program with the app's libraries (bare-webkit-libraries)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds after the first page during which memory is still sampled")
    args = parser.parse_args()
    print(load_line(), flush=True)

    service, url = start_service(args.service)

    env = dict(os.environ)
    kinds = ("app", "bare", "lean", "libraries") if args.libraries else ("app", "bare", "lean")
    times = {k: [] for k in kinds}
    peaks = {k: [] for k in kinds}
    try:
        with tempfile.TemporaryDirectory() as scratch:
            for i in range(args.runs):
                # Each kind comes first, second and last in turn.
                order = kinds[i % len(kinds):] + kinds[:i % len(kinds)]
                for kind in order:
                    data = os.path.join(scratch, f"{kind}-{i}")
                    os.makedirs(data)
                    if kind in ("app", "lean"):
                        cmd = [args.app, "--base-url", url, "--cookie-domain", "127.0.0.1", "--data-dir", data]
                        if kind == "lean":
                            cmd.append("--lean")
                        marker = "webView didFinish"
                        run_env = env
                    else:
                        cmd = [args.bare if kind == "bare" else args.libraries, url]
                        marker = "finished"
                        run_env = dict(env, BARE_DATA_DIR=data, BARE_KEEP_RUNNING="1")
                    elapsed, peak = one_run(cmd, marker, run_env, args.timeout, args.settle)
                    times[kind].append(elapsed)
                    peaks[kind].append(peak)
                    print(f"run {i + 1:2d} {kind:9s} {elapsed * 1000:7.0f} ms  PSS {peak / 1024:6.0f} MiB", flush=True)
    finally:
        service.terminate()
        service.wait()

    med = {k: statistics.median(v) * 1000 for k, v in times.items()}
    mem = {k: statistics.median(v) / 1024 for k, v in peaks.items()}
    print()
    print(load_line())
    print(f"start to first page finished, median of {args.runs}: app {med['app']:.0f} ms, "
          f"lean {med['lean']:.0f} ms, bare {med['bare']:.0f} ms; app/bare {med['app'] / med['bare']:.2f}, "
          f"lean/bare {med['lean'] / med['bare']:.2f}")
    print(f"PSS at the first page (UI + WebKit processes, peak), median: app {mem['app']:.0f} MiB, "
          f"lean {mem['lean']:.0f} MiB, bare {mem['bare']:.0f} MiB; app/bare {mem['app'] / mem['bare']:.2f}, "
          f"lean/bare {mem['lean'] / mem['bare']:.2f}")

    note = start_note = None
    if args.libraries:
        note = libraries_limit("PSS at the first page", mem["app"], mem["bare"], mem["libraries"], "MiB", 1.02, 3,
                               "the engine with the libraries the app needs, and the script context it keeps once "
                               "a value is read from the page, already take")
        start_note = libraries_limit("start to first page", med["app"], med["bare"], med["libraries"], "ms", 1.0, 2,
                                     "loading and setting up the libraries the app needs already takes the engine to")
    print(result_line("start-up", med["app"], med["bare"], "ms", "<=", 1.0, start_note))
    print(result_line("PSS at first page", mem["app"], mem["bare"], "MiB", "<=", 1.02, note))
    print(result_line("lean PSS", mem["lean"], mem["bare"], "MiB", "<=", 0.7))
    print(result_line("lean start-up", med["lean"], med["bare"], "ms", "<=", 1.0))


if __name__ == "__main__":
    main()
