"""Memory of a process tree, for the benchmarks: the proportional set size
(PSS, from /proc/PID/smaps_rollup) summed over a process and every process it
started, so that pages the UI process shares with WebKit's children (libraries,
shared memory) count once in the sum rather than once per process, as they
would with the resident set.

    from memory import descendants, pss_kib, tree_pss_kib, PssSampler
    tree_pss_kib(proc.pid)           # KiB, the tree as it is now
    sampler = PssSampler(proc.pid)   # samples the tree every 50 ms
    sampler.start()
    ...
    sampler.stop.set(); sampler.join()
    sampler.peak                     # KiB
"""

import os
import threading


def descendants(root):
    """root and every process below it, root first."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                # The command name may hold spaces and parentheses: the fields follow the last ')'.
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kib(pids):
    """The summed PSS of pids in KiB; a process that is gone (or was never
    there) counts as nothing."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except (OSError, ValueError):
            continue
    return total


def tree_pss_kib(root):
    """The summed PSS of root and every process below it, in KiB."""
    return pss_kib(descendants(root))


class PssSampler(threading.Thread):
    """Samples the PSS of pid's process tree until stop is set; peak holds the
    largest sum seen (KiB), samples how many sums were taken. Reading
    smaps_rollup walks the page tables, so samples are spaced to keep the
    sampler's own load small."""

    def __init__(self, pid, interval=0.05):
        super().__init__(daemon=True)
        self.pid, self.interval = pid, interval
        self.peak, self.samples = 0, 0
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            self.peak = max(self.peak, tree_pss_kib(self.pid))
            self.samples += 1
            self.stop.wait(self.interval)
