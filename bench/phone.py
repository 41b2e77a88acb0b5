#!/usr/bin/env python3
"""Phone benchmark: how often the app wakes the processor while a still
service page is on screen, against the bare WebKitGTK program
(bench/bare_webkit.c) showing the same page, one after the other, alternated
in one run. A program a person runs, not a test.

The session is shaped like a phone: Phosh's compositor (phoc) nested in an
Xvfb of the script's own (WLR_BACKENDS=x11, WLR_RENDERER=pixman), one output
of 720x1440 at scale 2 (360x720 logical), every window maximized
(sm.puri.phoc auto-maximize through the keyfile settings backend in a
private config folder), the programs on its Wayland display
(GDK_BACKEND=wayland). Where phoc is missing or does not start, an Xvfb
screen of 360x720 stands in, and the result's note says so.

The page is the demo service's /e2e/still.html: text and the site's style,
no script, no timer, no animation. Each program runs with a fresh data dir
and config folder of its own, without the accessibility bus (see one_run).
The app runs twice: taking its push messages from a loopback mosquitto of
the script's own, as on a phone that reaches its push service, and with its
broker at a loopback port nothing listens on, as when the push service is
out of reach; each has a RESULT line against the same bare runs.

  wakeups  voluntary context switches (/proc/PID/task/*/status, every
           thread, read every 0.5 s so that threads which end meanwhile
           still count) summed over all of the program's processes: the UI
           process, WebKit's web and network processes (and their sandbox),
           and for the app its push agent; counted over one idle window that
           opens 20 s after the page finished (what the load set going has
           ended by then), with the page seen on screen before and after it
           (a screenshot's pixel in the page's header). Median of the runs of
           each.

Besides the human lines (where each program's wakeups come from: per process,
and the busiest threads) it prints two RESULT lines (see bench/run), and a
NOTE line naming the session it measured in. It needs a session bus;
bench/run-phone gives it one."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Child, free_port, kill_tree, load_line, result_line, start_broker, start_service  # noqa: E402
from wakeups import WakeupCounter  # noqa: E402

PAGE = "/e2e/still.html"
# The page's header (style.css: --accent), left of its text, below the title bar.
HEADER_RGB = (0x24, 0x56, 0xa6)
HEADER_POINT = (10, 290)  # physical pixels of the 720x1440 output

LABELS = {"app": "app", "bare": "bare", "libraries": "bare, app's libraries", "app-refused": "app, broker refusing"}
LIBRARIES = ("the bare program with the app's libraries, reading one value from its page as the app must (the page "
             "then has a script context, whose garbage the engine collects now and then)")

PHOC_INI = """[core]
xwayland = false

[output:X11-1]
mode = 720x1440
scale = 2
"""


def start_xvfb(width, height):
    """An Xvfb on a display it picks itself (never a fixed number: others may
    hold one); its process and the display's name."""
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number.isdigit():
        proc.kill()
        proc.wait()
        raise RuntimeError("Xvfb did not start")
    return proc, f":{number}"


class PhoneSession:
    """phoc nested in an Xvfb of its own, or where that cannot be had, a
    phone-sized Xvfb; env() is what a program on its display gets."""

    def __init__(self, scratch, allow_phoc=True):
        self.scratch = scratch
        self.children = []
        self.runtime = os.path.join(scratch, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.wayland = None
        self.display = None
        self.why_not_phoc = None
        if not allow_phoc:
            self.why_not_phoc = "phoc was not asked for (--no-phoc)"
        elif not shutil.which("phoc"):
            self.why_not_phoc = "phoc is not installed"
        else:
            try:
                self._start_phoc()
            except RuntimeError as error:
                self.stop()
                self.why_not_phoc = str(error)
        if self.why_not_phoc:
            xvfb, self.display = start_xvfb(360, 720)
            self.children.append(xvfb)

    def _start_phoc(self):
        # The nested output is a window as large as the mode: the X screen holds it.
        xvfb, display = start_xvfb(720, 1440)
        self.children.append(xvfb)
        config = os.path.join(self.scratch, "phoc-config")
        settings = os.path.join(config, "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[sm/puri/phoc]\nauto-maximize=true\n")
        ini = os.path.join(self.scratch, "phoc.ini")
        with open(ini, "w") as f:
            f.write(PHOC_INI)
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env.update(DISPLAY=display, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=config,
                   GSETTINGS_BACKEND="keyfile", WLR_BACKENDS="x11", WLR_RENDERER="pixman")
        phoc = Child(["phoc", "-C", ini], stderr=subprocess.STDOUT, env=env)
        self.children.append(phoc)
        prefix = "Running compositor on wayland display '"
        running = phoc.wait_for(lambda line: line.startswith(prefix), 15)
        output = phoc.wait_for(lambda line: "Output 'X11-1' added" in line, 15)
        if not running or not output:
            last = " / ".join(text for _, text in phoc.lines[-5:])
            raise RuntimeError(f"phoc did not start with an output X11-1 ({last or 'no output'})")
        self.wayland = running[2][len(prefix):].rstrip("'")
        self.compositor = phoc

    def describe(self):
        if self.wayland:
            return ("phoc nested in Xvfb (WLR_BACKENDS=x11, WLR_RENDERER=pixman), output 720x1440 at scale 2, "
                    "windows maximized, programs on Wayland")
        return f"Xvfb with a 360x720 screen, programs on X11: {self.why_not_phoc}"

    def env(self, config_home):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env["XDG_CONFIG_HOME"] = config_home
        if self.wayland:
            env.update(GDK_BACKEND="wayland", WAYLAND_DISPLAY=self.wayland, XDG_RUNTIME_DIR=self.runtime)
        else:
            env.update(GDK_BACKEND="x11", DISPLAY=self.display)
        return env

    def header_shows(self):
        """Whether the page's header is on screen (grim's screenshot), or None
        where there is no way to tell (no phoc, or no grim)."""
        if not self.wayland or not shutil.which("grim"):
            return None
        env = dict(os.environ, WAYLAND_DISPLAY=self.wayland, XDG_RUNTIME_DIR=self.runtime)
        shot = subprocess.run(["grim", "-t", "ppm", "-"], capture_output=True, env=env, timeout=30)
        if shot.returncode != 0:
            return None
        # Binary PPM: "P6", width, height, maximum value, one whitespace, then RGB rows.
        fields, at = [], 0
        data = shot.stdout
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        width = int(fields[1])
        x, y = HEADER_POINT
        offset = at + 1 + (y * width + x) * 3
        pixel = tuple(data[offset:offset + 3])
        return all(abs(a - b) <= 8 for a, b in zip(pixel, HEADER_RGB))

    def stop(self):
        for child in reversed(self.children):
            if isinstance(child, Child):
                child.stop()
            elif child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        self.children = []


def one_run(kind, args, session, url, broker, scratch, run):
    """One program's run: the page shown, settled, then one idle window; what it woke, by thread."""
    name = f"{kind}-{run}"
    data = os.path.join(scratch, name, "data")
    config = os.path.join(scratch, name, "config")
    os.makedirs(data, mode=0o700)
    os.makedirs(config)
    env = session.env(config)
    # GTK stays off the accessibility bus. A session bus started without
    # XDG_RUNTIME_DIR puts that bus's socket at ~/.cache/at-spi/bus, a path
    # every such session on this machine shares, so other sessions'
    # accessibility clients may reach these windows: once, with GTK on it, a
    # bare run's D-Bus thread woke 2715 times in 30 s while the page stood
    # still, and no later run did. (The UI process still has the session
    # bus start the accessibility bus, and WebKit's xdg-dbus-proxy asks for
    # it too.)
    env["GTK_A11Y"] = "none"
    if kind.startswith("app"):
        # A loopback port nothing listens on: the push service out of reach.
        port = broker[1] if kind == "app" else free_port()
        cmd = [args.app, "--base-url", url, "--cookie-domain", "127.0.0.1", "--data-dir", data,
               "--push-broker", f"mqtt://127.0.0.1:{port}"]
        connections = broker[0].count()
        marker = "webView didFinish"
    else:
        cmd = [args.bare if kind == "bare" else args.libraries, url]
        marker = "finished"
        env.update(BARE_DATA_DIR=data, BARE_KEEP_RUNNING="1")
    program = Child(cmd, env=env)
    try:
        if not program.wait_for(lambda line: line == marker, args.timeout):
            raise RuntimeError(f"{kind}: the page did not finish within {args.timeout:.0f} s")
        time.sleep(args.settle)
        if program.proc.poll() is not None:
            raise RuntimeError(f"{kind} ended before the idle window")
        # Idle and connected, as on a phone: a push client still trying would wake for that.
        if kind == "app" and not broker[0].wait_for(lambda line: "New client connected" in line, 1, connections):
            raise RuntimeError("the app's push client did not connect to the loopback broker")
        shown_before = session.header_shows()
        counter = WakeupCounter(program.proc.pid)
        counter.start()
        time.sleep(args.window)
        made, ended = counter.finish()
        shown_after = session.header_shows()
        if program.proc.poll() is not None:
            raise RuntimeError(f"{kind} ended during the idle window")
    finally:
        kill_tree(program.proc)
        program.stop()
    shutil.rmtree(os.path.join(scratch, name), ignore_errors=True)
    if False in (shown_before, shown_after):
        raise RuntimeError(f"{kind}: the page's header was not on screen "
                           f"{'before' if shown_before is False else 'after'} the idle window")
    by_process, by_thread = {}, {}
    for (process, _, thread, _), count in made.items():
        by_process[process] = by_process.get(process, 0) + count
        by_thread[(process, thread)] = by_thread.get((process, thread), 0) + count
    return {"total": sum(made.values()), "processes": len({key[1] for key in made}), "threads": len(made),
            "by_process": by_process, "by_thread": by_thread, "ended": ended,
            "on_screen": shown_before is not None}


def median_breakdown(runs, field):
    names = sorted({name for run in runs for name in run[field]})
    return {name: statistics.median(run[field].get(name, 0) for run in runs) for name in names}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--bare", required=True, help="bare-webkit")
    parser.add_argument("--libraries", help="bare-webkit-libraries: the least the app can wake")
    parser.add_argument("--service", required=True)
    parser.add_argument("--runs", type=int, default=3, help="runs of each, alternated")
    parser.add_argument("--window", type=float, default=120, help="seconds of each idle window")
    # What the load leaves going is over by then: GLib ends worker threads
    # idle for 15 s, and the engine collects the app's page scripts' garbage
    # about 12 s after the load.
    parser.add_argument("--settle", type=float, default=20, help="seconds after the page finished, before the window")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--no-phoc", action="store_true", help="measure under a 360x720 Xvfb, without phoc")
    args = parser.parse_args()
    started = time.monotonic()
    print(load_line(), flush=True)

    children = []
    session = None
    with tempfile.TemporaryDirectory(prefix="vantorell-bench-phone-") as scratch:
        try:
            session = PhoneSession(scratch, allow_phoc=not args.no_phoc)
            print(f"session: {session.describe()}", flush=True)
            service, base = start_service(args.service)
            children.append(service)
            broker, port = start_broker(scratch)
            children.append(broker)
            url = base.rstrip("/") + PAGE
            kinds = ("app", "bare", "libraries", "app-refused") if args.libraries else ("app", "bare", "app-refused")
            runs = {kind: [] for kind in kinds}
            for i in range(args.runs):
                # Each comes first, second and last in turn.
                for kind in kinds[i % len(kinds):] + kinds[:i % len(kinds)]:
                    run = one_run(kind, args, session, url, (broker, port), scratch, i)
                    runs[kind].append(run)
                    busiest = sorted(run["by_process"].items(), key=lambda item: -item[1])
                    print(f"run {i + 1} {LABELS[kind]:22s} {run['total']:6d} wakeups in {args.window:.0f} s "
                          f"({run['processes']} processes, {run['threads']} threads"
                          f"{', page seen on screen' if run['on_screen'] else ''}): "
                          + ", ".join(f"{name} {count}" for name, count in busiest), flush=True)
                    if run["ended"]:
                        # Counted up to their last reading, at most half a second before they ended.
                        print(f"  {len(run['ended'])} thread(s) ended during the window: "
                              + ", ".join(sorted({f"{p}/{t}" for p, t in run["ended"]})), flush=True)
        finally:
            for child in reversed(children):
                if isinstance(child, Child):
                    child.stop()
                else:
                    child.terminate()
                    child.wait()
            if session:
                session.stop()

    med = {kind: statistics.median(run["total"] for run in values) for kind, values in runs.items()}
    processes = {kind: median_breakdown(values, "by_process") for kind, values in runs.items()}
    threads = {kind: median_breakdown(values, "by_thread") for kind, values in runs.items()}
    print()
    print(load_line())
    print(f"took {time.monotonic() - started:.0f} s")
    print(f"wakeups in {args.window:.0f} s idle with {PAGE} on screen, median of {args.runs}: " +
          ", ".join(f"{LABELS[kind]} {med[kind]:.0f}" for kind in kinds) +
          f"; app/bare {med['app'] / max(med['bare'], 1):.2f}, "
          f"with the broker refusing {med['app-refused'] / max(med['bare'], 1):.2f}")
    for kind in kinds:
        print(f"{LABELS[kind]}, median per process: " +
              ", ".join(f"{name} {count:.0f}" for name, count in sorted(processes[kind].items(),
                                                                        key=lambda item: -item[1])))
        print(f"{LABELS[kind]}, busiest threads (process/thread, median): " +
              ", ".join(f"{process}/{thread} {count:.0f}" for (process, thread), count in
                        sorted(threads[kind].items(), key=lambda item: -item[1])[:8]))

    def beyond_bare(kind):
        """What the app's threads make beyond the bare program's, busiest first: the
        UI processes differ in name only, WebKit's children are named alike."""
        excess = []
        for (process, thread), count in sorted(threads[kind].items(), key=lambda item: -item[1]):
            bare_process = "bare-webkit" if process == "vantorell-app" else process
            bare_thread = "bare-webkit" if thread == "vantorell-app" else thread
            more = count - threads["bare"].get((bare_process, bare_thread), 0)
            if more >= max(5, 0.02 * med["bare"]):
                excess.append(f"{process}/{thread} +{more:.0f}")
        return excess

    print(f"NOTE phone wakeups: measured in {session.describe()}, without the accessibility bus (GTK_A11Y=none)")
    if med["bare"] <= 0:
        print(f"the bare program made no wakeup in {args.window:.0f} s: no ratio")
        return
    floor = med["libraries"] / med["bare"] if "libraries" in med else None
    if floor is not None:
        print(f"{LIBRARIES}: {med['libraries']:.0f} wakeups, {floor:.2f} x bare; app/that "
              f"{med['app'] / max(med['libraries'], 1):.2f}, with the broker refusing "
              f"{med['app-refused'] / max(med['libraries'], 1):.2f}")
    for kind, measure in (("app", "still page"), ("app-refused", "still page, push broker refusing")):
        excess = beyond_bare(kind)
        if excess:
            print(f"{LABELS[kind]} beyond bare, by process/thread (median): {', '.join(excess)}")
        notes = []
        if med[kind] / med["bare"] > 1.1:
            if floor is not None and floor > 1.1:
                notes.append(f"limit: {LIBRARIES}, wakes {floor:.2f} x bare; the app "
                             f"{med[kind] / max(med['libraries'], 1):.2f} x that")
            notes.append(f"the app's wakeups beyond the bare program's, by process/thread: {', '.join(excess[:6])}"
                         if excess else "no one thread of the app's wakes much more than the bare program's")
        where = "phone session" if session.wayland else "360x720 Xvfb"
        print(result_line(f"wakeups in {args.window:.0f} s idle, {measure}, {where}", med[kind], med["bare"],
                          "wakeups", "<=", 1.1, "; ".join(notes) or None))


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as error:
        sys.exit(f"phone benchmark: {error}")
