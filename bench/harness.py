"""What every benchmark script does the same way: the RESULT line bench/run
collects (bench/results.py reads it), the load line printed before and after
a run, a free loopback port, the demo service started on one, and a program
ended with every process it started.

    from harness import free_port, kill_tree, load_line, result_line, start_service
"""

import json
import os
import signal
import socket
import subprocess
import sys

from memory import descendants


def result_line(measure, app, reference, unit, goal, limit, note=None, digits=1):
    """The line bench/run collects: one per measure, app and reference
    rounded to digits; a note says what stops a goal that cannot hold."""
    fields = {"measure": measure, "app": round(app, digits), "reference": round(reference, digits), "unit": unit,
              "goal": goal, "limit": limit}
    if note:
        fields["note"] = note
    return "RESULT " + json.dumps(fields, ensure_ascii=False)


def load_line():
    with open("/proc/loadavg") as f:
        return "load average " + " ".join(f.read().split()[:3])


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_service(path, stderr=subprocess.DEVNULL):
    """The demo service on a free loopback port: its process, whose stdout
    (text) goes on with the service's report lines, and the URL it serves."""
    proc = subprocess.Popen([path, "--port", "0"], stdout=subprocess.PIPE, stderr=stderr, text=True)
    line = proc.stdout.readline().strip()
    if not line.startswith("listening on "):
        proc.kill()
        proc.wait()
        sys.exit(f"demo service did not start: {line!r}")
    return proc, line[len("listening on "):]


def kill_tree(proc):
    """Ends proc and every process below it, the deepest first; SIGKILL to
    them all when proc has not ended 5 s after SIGTERM."""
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
