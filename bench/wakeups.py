"""Wakeups of a process tree, for the benchmarks: voluntary context switches
(a thread gave up the processor, to wait for a timer, a descriptor or a lock),
read per thread from /proc/PID/task/TID/status, so that two readings give
what every thread of the processes did between them.

    from wakeups import switches_between, voluntary_switches, WakeupCounter
    before = voluntary_switches(descendants(pid))
    ...
    after = voluntary_switches(descendants(pid))
    switches_between(before, after)

    counter = WakeupCounter(pid)    # the same, read every 0.5 s meanwhile
    counter.start()
    ...
    made, ended = counter.finish()  # per thread
"""

import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from memory import descendants  # noqa: E402

def voluntary_switches(pids):
    """{(pid, tid, thread name): voluntary context switches} for every thread of pids."""
    counts = {}
    for pid in pids:
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/status") as f:
                    name = ""
                    for line in f:
                        if line.startswith("Name:"):
                            name = line.split(None, 1)[1].strip() if len(line.split()) > 1 else ""
                        if line.startswith("voluntary_ctxt_switches:"):
                            counts[(pid, tid, name)] = int(line.split()[1])
                            break
            except (OSError, ValueError):
                continue
    return counts


def switches_between(before, after):
    """Switches made between two readings: a thread that started meanwhile counts all of its own."""
    start = {key[:2]: count for key, count in before.items()}
    return sum(count - start.get(key[:2], 0) for key, count in after.items())


class WakeupCounter(threading.Thread):
    """Voluntary switches of pid's process tree from start() until finish():
    read every interval, so that a thread which ends meanwhile (GLib's and
    the engine's worker threads end when idle) keeps what it made up to its
    last reading rather than dropping out of the sum; a thread that starts
    meanwhile counts all of its own."""

    def __init__(self, pid, interval=0.5):
        super().__init__(daemon=True)
        self.pid, self.interval = pid, interval
        self.done = threading.Event()
        self.first = {key[:2]: count for key, count in voluntary_switches(descendants(pid)).items()}
        self.last = {}  # (pid, tid) -> (thread name, switches at its last reading)
        self.names = {}  # pid -> process name
        self.live = set()
        self._read()

    def _read(self):
        readings = voluntary_switches(descendants(self.pid))
        self.live = {key[:2] for key in readings}
        for (pid, tid, name), count in readings.items():
            self.last[(pid, tid)] = (name, count)
            if pid not in self.names:
                self.names[pid] = process_name(pid)

    def run(self):
        while not self.done.wait(self.interval):
            self._read()

    def finish(self):
        """{(process name, pid, thread name, tid): switches made} over the whole time, and the
        threads that ended meanwhile as (process name, thread name)."""
        self.done.set()
        self.join()
        self._read()
        made = {(self.names[pid], pid, name, tid): count - self.first.get((pid, tid), 0)
                for (pid, tid), (name, count) in self.last.items()}
        ended = [(self.names[pid], name) for (pid, tid), (name, _) in self.last.items() if (pid, tid) not in self.live]
        return made, ended


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"
