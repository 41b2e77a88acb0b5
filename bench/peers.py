#!/usr/bin/env python3
"""The app against two programs a member might open the service in instead:
GNOME Web (Epiphany) and Chromium in app mode, on the same demo page,
alternated in one run. The app runs twice: as it draws by itself (on a
machine whose only GL is a software rasterizer: cairo, no GPU acceleration)
and told to draw with GL as it did before it chose (GSK_RENDERER=gl,
WEBKIT_DISABLE_COMPOSITING_MODE=0).

Start-up is from the process's start until the page's load event reaches the
demo service (the front page with ?report-load=NAME sends a beacon from its
load handler; the service prints "report: loaded NAME"): the same moment,
measured the same way, in every program. Memory is the proportional set size
(PSS) summed over the program's process and every process below it, 2 s after
that load. Each run of each program has a fresh profile (the app's data dir,
GNOME Web's --profile, Chromium's --user-data-dir) and a config dir of its
own. Under a goal that falls short, the limit measured in the same run: the
bare WebKitGTK program with the app's libraries (bare-webkit-libraries),
drawing as the app did each way, and for start-up once more with no GL set
up by the toolkit at all (GDK_DEBUG=gl-disable). A program a person runs,
not a test; one RESULT line per measure (see bench/run)."""

import argparse
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import kill_tree, load_line, result_line, start_service  # noqa: E402
from memory import tree_pss_kib  # noqa: E402

# GNOME Web 43's web process sandbox (bubblewrap) needs user namespaces,
# which a container may not give: its web process then crashes at once.
EPIPHANY_ENV = {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}
# The app as it drew before it chose by the machine.
GL_ENV = {"GSK_RENDERER": "gl", "WEBKIT_DISABLE_COMPOSITING_MODE": "0"}
# The bare program drawing as the app chooses to on a software rasterizer.
CAIRO_ENV = {"GSK_RENDERER": "cairo", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}
# The same without the GL GDK sets up when it opens the display, whatever the
# renderer: what start-up would be if the toolkit never touched GL.
NO_GL_ENV = dict(CAIRO_ENV, GDK_DEBUG="gl-disable")
DRAWING = {"app-gl": GL_ENV, "bare-gl": GL_ENV, "bare": CAIRO_ENV, "bare-no-gl": NO_GL_ENV}


class Reports(threading.Thread):
    """The demo service's "report: " lines, each with the moment it was read."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream, self.lines = stream, queue.Queue()

    def run(self):
        for line in self.stream:
            self.lines.put((time.monotonic(), line.rstrip("\n")))

    def wait_for(self, text, deadline):
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                moment, line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            if line == "report: " + text:
                return moment


def command_for(kind, args, url, profile):
    if kind in ("app", "app-gl"):
        return [args.app, "--base-url", url, "--cookie-domain", "127.0.0.1", "--data-dir", profile], {}
    if kind.startswith("bare"):
        return [args.bare, url], {"BARE_DATA_DIR": profile, "BARE_KEEP_RUNNING": "1"}
    if kind == "epiphany":
        return [args.epiphany, f"--profile={profile}", url], EPIPHANY_ENV
    # Chromium refuses to run as root with its sandbox.
    sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    return [args.chromium, *sandbox, "--no-first-run", "--no-default-browser-check", f"--user-data-dir={profile}",
            f"--app={url}"], {}


def one_run(kind, args, base, reports, scratch, run):
    name = f"{kind}-{run}"
    profile = os.path.join(scratch, name, "profile")
    config = os.path.join(scratch, name, "config")
    os.makedirs(profile)
    os.makedirs(config)
    cmd, extra = command_for(kind, args, f"{base}?report-load={name}", profile)
    env = dict(os.environ, XDG_CONFIG_HOME=config, **extra, **DRAWING.get(kind, {}))
    output_path = os.path.join(scratch, name, "output")
    with open(output_path, "w") as output:
        start = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=output, stderr=subprocess.DEVNULL, env=env)
        try:
            loaded = reports.wait_for(f"loaded {name}", start + args.timeout)
            if loaded is None:
                raise RuntimeError(f"{kind}: the page's load event did not reach the service within {args.timeout} s")
            time.sleep(args.settle)
            pss = tree_pss_kib(proc.pid)
        finally:
            kill_tree(proc)
    with open(output_path, errors="replace") as output:
        drawing = next((line.strip() for line in output if line.startswith("drawing: ")), None)
    shutil.rmtree(os.path.join(scratch, name), ignore_errors=True)
    return loaded - start, pss, drawing


LABELS = {"app": "app", "app-gl": "app with GL", "epiphany": "GNOME Web", "chromium": "Chromium",
          "bare": "bare", "bare-gl": "bare with GL", "bare-no-gl": "bare, no GL"}
BARE = "a bare WebKitGTK 6.0 program with the app's libraries (bench/bare_webkit.c)"


def floor_note(measure, kind, peer, values):
    """The RESULT note of a goal that falls short: how far the bare program,
    drawing as the app did (cairo where it chose so on a software rasterizer,
    else GL), is from the peer already, and the app from it, in this run; for
    start-up also the bare program with no GL in the toolkit at all."""
    def variables(kind):
        return " ".join(f"{k}={v}" for k, v in DRAWING[kind].items())

    bare = "bare" if kind == "app" else "bare-gl"
    note = (f"limit: {BARE}, with {variables(bare)}, takes {values[bare] / values[peer]:.2f} x {LABELS[peer]}'s "
            f"{measure}; the app takes {values[kind] / values[bare]:.2f} x that")
    if measure == "start-up":
        note += (f"; with {variables('bare-no-gl')} (no GL set up by the toolkit at all) it takes "
                 f"{values['bare-no-gl'] / values[peer]:.2f} x")
    return note


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--bare", required=True, help="bare-webkit-libraries")
    parser.add_argument("--epiphany", default="epiphany-browser")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=2.0, help="seconds after the load at which PSS is read")
    args = parser.parse_args()
    print(load_line(), flush=True)
    for program in (args.epiphany, args.chromium):
        if not shutil.which(program):
            sys.exit(f"{program} not found (bench/run-peers installs it)")

    service, base = start_service(args.service)
    reports = Reports(service.stdout)
    reports.start()

    kinds = ("app", "epiphany", "bare", "app-gl", "chromium", "bare-gl", "bare-no-gl")
    times = {k: [] for k in kinds}
    pss = {k: [] for k in kinds}
    try:
        with tempfile.TemporaryDirectory() as scratch:
            for i in range(args.runs):
                # Each program comes first, second, third and last in turn.
                order = kinds[i % len(kinds):] + kinds[:i % len(kinds)]
                for kind in order:
                    elapsed, kib, drawing = one_run(kind, args, base, reports, scratch, i)
                    times[kind].append(elapsed)
                    pss[kind].append(kib)
                    print(f"run {i + 1:2d} {LABELS[kind]:12s} {elapsed * 1000:7.0f} ms  PSS {kib / 1024:6.0f} MiB"
                          + (f"  {drawing}" if drawing else ""), flush=True)
    finally:
        service.terminate()
        service.wait()

    med = {k: statistics.median(v) * 1000 for k, v in times.items()}
    mem = {k: statistics.median(v) / 1024 for k, v in pss.items()}
    print()
    print(load_line())
    print(f"start to the page's load event at the service, median of {args.runs}: " +
          ", ".join(f"{LABELS[k]} {med[k]:.0f} ms" for k in kinds))
    print(f"PSS {args.settle:g} s after the load (all of each program's processes), median: " +
          ", ".join(f"{LABELS[k]} {mem[k]:.0f} MiB" for k in kinds))
    # Under the table, whatever the results.
    print("NOTE GNOME Web ran with WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1: its web process sandbox needs user "
          "namespaces, which this machine does not give")
    if os.geteuid() == 0:
        print("NOTE Chromium ran with --no-sandbox: it refuses to run as root with its sandbox")
    rows = (("start-up", "start-up", "epiphany", med, "ms", 0.8),
            ("start-up", "start-up", "chromium", med, "ms", 0.7),
            ("PSS at first page", "PSS", "epiphany", mem, "MiB", 0.8))
    for kind, how in (("app", ""), ("app-gl", ", drawing with GL")):
        for measure, short, peer, values, unit, limit in rows:
            ratio = values[kind] / values[peer]
            note = floor_note(short, kind, peer, values) if ratio > limit else None
            peer_name = "Chromium app mode" if peer == "chromium" else LABELS[peer]
            print(result_line(f"{measure} vs {peer_name}{how}", values[kind], values[peer], unit, "<=", limit, note))


if __name__ == "__main__":
    main()
