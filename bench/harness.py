"""What every benchmark script does the same way: the RESULT line bench/run
collects (bench/results.py reads it), the load line printed before and after
a run, a free loopback port, the demo service started on one, a program
ended with every process it started, a program whose output is read line by
line as it comes, and a loopback mosquitto.

    from harness import free_port, kill_tree, load_line, result_line, start_service
    from harness import Child, start_broker
"""

import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time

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


class Child:
    """A program whose stdout lines are read as they come, each stamped with
    time.monotonic() on arrival."""

    def __init__(self, cmd, stderr=subprocess.DEVNULL, env=None, stdin=subprocess.DEVNULL):
        self.cmd = cmd
        self.proc = subprocess.Popen(cmd, stdin=stdin, stdout=subprocess.PIPE, stderr=stderr, env=env,
                                     start_new_session=True)
        self.lines = []  # (stamp, text)
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            stamp = time.monotonic()
            with self.changed:
                self.lines.append((stamp, raw.decode("utf-8", "replace").rstrip("\n")))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def wait_for(self, accept, timeout, start=0):
        """(index, stamp, text) of the first line from index start on that accept takes, or None."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for i in range(start, len(self.lines)):
                    if accept(self.lines[i][1]):
                        return i, self.lines[i][0], self.lines[i][1]
                start = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and not self.reader.is_alive()):
                    return None
                self.changed.wait(min(left, 0.5))

    def count(self):
        with self.changed:
            return len(self.lines)

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except OSError:
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        if self.proc.stdin:
            self.proc.stdin.close()


def start_broker(scratch):
    """A mosquitto on a free loopback port, its config in scratch: the broker
    (a Child, its log as lines) and the port. A port taken between the probe
    and the listen makes it exit: another port is tried."""
    for _ in range(5):
        port = free_port()
        config = os.path.join(scratch, "mosquitto.conf")
        with open(config, "w") as f:
            f.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
        # mosquitto logs to stderr; read as the child's stdout.
        broker = Child(["mosquitto", "-c", config], stderr=subprocess.STDOUT)
        if broker.wait_for(lambda line: line.endswith(" running"), 10):
            return broker, port
        broker.stop()
    raise RuntimeError("mosquitto did not start on a free loopback port")
