#!/usr/bin/env python3
"""Download benchmark: a 1 GiB file from the loopback demo service, fetched by
the app's HTTP client (download-driver: SoupHttpClient on the GLib main loop,
to a destination, with progress, the way a named-file download runs), by the
curl command line, and by the curl command line followed by an fsync of its
file (timed together: the app's file is durable when it takes its name),
alternated in one run; also, as the limit a durable file meets on this disk,
a bare loop writing the same size with writeback started as it goes, then
fsync. Prints the median throughput of each, the ratios, the driver's peak
memory (resident set) during the download, and RESULT lines for bench/run.
A program a person runs, not a test."""

import argparse
import ctypes
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

GIB = 1 << 30
# How much the disk loop writes before it starts the writeback of it.
WRITEBACK_STEP = 8 << 20
SYNC_FILE_RANGE_WRITE = 2


def start_service(path):
    proc = subprocess.Popen([path, "--port", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    if not match:
        proc.kill()
        sys.exit(f"the demo service did not say where it listens: {line!r}")
    return proc, int(match.group(1))


def run_driver(driver, url, dest, timeout):
    started = time.perf_counter()
    out = subprocess.run([driver, url, dest], capture_output=True, text=True, timeout=timeout)
    elapsed = time.perf_counter() - started
    if out.returncode != 0:
        sys.exit(f"download-driver failed: {out.stderr.strip()}")
    fields = dict(item.split("=") for item in out.stdout.split())
    return elapsed, int(fields["bytes"]), int(fields["max_rss_kib"]), int(fields["progress_reports"])


def run_curl(url, dest, timeout, durable):
    """curl's time, and of it the fsync's (0 unless durable), and the size stored."""
    started = time.perf_counter()
    out = subprocess.run(["curl", "-sS", "--fail", "-o", dest, url], capture_output=True, text=True, timeout=timeout)
    fetched = time.perf_counter()
    if out.returncode != 0:
        sys.exit(f"curl failed: {out.stderr.strip()}")
    if durable:
        fd = os.open(dest, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
    elapsed = time.perf_counter() - started
    return elapsed, elapsed - (fetched - started), os.path.getsize(dest)


def sync_file_range():
    libc = ctypes.CDLL(None, use_errno=True)
    call = libc.sync_file_range
    call.argtypes = (ctypes.c_int, ctypes.c_int64, ctypes.c_int64, ctypes.c_uint)
    return call


def run_disk(dest, size, step):
    """A bare loop with no network: the file written in steps, writeback of
    each step started at once (sync_file_range), then fsync. What the disk
    allows a durable file."""
    start_writeback = sync_file_range()
    block = memoryview(bytes(step))
    started = time.perf_counter()
    fd = os.open(dest, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        done = 0
        while done < size:
            length = os.write(fd, block[:min(step, size - done)])
            if start_writeback(fd, done, length, SYNC_FILE_RANGE_WRITE) != 0:
                sys.exit(f"sync_file_range failed: {os.strerror(ctypes.get_errno())}")
            done += length
        os.fsync(fd)
    finally:
        os.close(fd)
    return time.perf_counter() - started, done


def result(measure, app, reference, unit, goal, limit, note=None):
    line = {"measure": measure, "app": round(app, 1), "reference": round(reference, 1), "unit": unit, "goal": goal,
            "limit": limit}
    if note:
        line["note"] = note
    print("RESULT " + json.dumps(line, ensure_ascii=False), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--driver", required=True, help="path to download-driver")
    parser.add_argument("--service", required=True, help="path to vantorell-demo-service")
    parser.add_argument("--runs", type=int, default=5, help="downloads of each, alternated")
    parser.add_argument("--size", type=int, default=GIB, help="bytes per download")
    parser.add_argument("--timeout", type=float, default=300.0)
    args = parser.parse_args()

    service, port = start_service(args.service)
    url = f"http://127.0.0.1:{port}/__download?size={args.size}&name=bench.bin"
    kinds = ("app", "curl", "curl+fsync", "disk")
    rates = {kind: [] for kind in kinds}
    fsyncs, peaks, reports = [], [], []
    try:
        with tempfile.TemporaryDirectory(prefix="vantorell-bench-") as folder:
            dest = os.path.join(folder, "bench.bin")
            for run in range(args.runs):
                # Each run starts with another one, so none always meets a warmer cache or a busier disk.
                order = kinds[run % len(kinds):] + kinds[:run % len(kinds)]
                for kind in order:
                    if os.path.exists(dest):
                        os.unlink(dest)
                    if kind == "app":
                        elapsed, size, peak, count = run_driver(args.driver, url, dest, args.timeout)
                        peaks.append(peak)
                        reports.append(count)
                    elif kind == "disk":
                        elapsed, size = run_disk(dest, args.size, WRITEBACK_STEP)
                    else:
                        elapsed, synced, size = run_curl(url, dest, args.timeout, kind == "curl+fsync")
                        if kind == "curl+fsync":
                            fsyncs.append(synced)
                    if size != args.size:
                        sys.exit(f"{kind} stored {size} bytes, expected {args.size}")
                    rates[kind].append(size / elapsed / 1e6)
                print(f"run {run + 1}: app client {rates['app'][-1]:.0f} MB/s, curl {rates['curl'][-1]:.0f} MB/s, "
                      f"curl+fsync {rates['curl+fsync'][-1]:.0f} MB/s (fsync {fsyncs[-1] * 1000:.0f} ms), "
                      f"disk loop {rates['disk'][-1]:.0f} MB/s", flush=True)
            if os.path.exists(dest):
                os.unlink(dest)
    finally:
        service.terminate()
        service.wait()

    med = {kind: statistics.median(values) for kind, values in rates.items()}
    fsync_ms = statistics.median(fsyncs) * 1000
    peak_mib = max(peaks) / 1024
    print(f"size: {args.size} bytes, runs: {args.runs} each (alternated), load: {os.getloadavg()[0]:.2f}")
    print(f"app HTTP client (temp file, writeback, fsync, rename): median {med['app']:.0f} MB/s")
    print(f"curl command line: median {med['curl']:.0f} MB/s")
    print(f"curl command line, then fsync of its file: median {med['curl+fsync']:.0f} MB/s "
          f"(the fsync alone: median {fsync_ms:.0f} ms)")
    print(f"disk, no network (write in {WRITEBACK_STEP >> 20} MiB steps + sync_file_range, then fsync): "
          f"median {med['disk']:.0f} MB/s")
    print(f"ratio app/(curl+fsync): {med['app'] / med['curl+fsync']:.2f}, app/curl: {med['app'] / med['curl']:.2f}")
    print(f"download-driver peak RSS: {peak_mib:.1f} MiB (median {statistics.median(peaks) / 1024:.1f} MiB)")
    print(f"progress reports per download: {min(reports)}..{max(reports)}")

    gib = f"{args.size / GIB:g} GiB" if args.size % (GIB >> 4) == 0 else f"{args.size} B"
    result(f"download {gib} vs curl+fsync", med["app"], med["curl+fsync"], "MB/s", ">=", 1.0,
           f"curl's fsync alone takes {fsync_ms:.0f} ms; the disk loop (no network) makes a durable file at "
           f"{med['disk']:.0f} MB/s")
    # A durable file cannot be stored faster than the disk takes it: when the
    # bare loop is itself slower than curl without a sync, so is the app.
    result(f"download {gib} vs curl", med["app"], med["curl"], "MB/s", ">=", 0.9,
           f"limit: the disk loop (write + sync_file_range, then fsync, no network) stores {gib} durably at "
           f"{med['disk']:.0f} MB/s = {med['disk'] / med['curl']:.2f} x curl without a sync; a durable file "
           f"cannot arrive faster than the disk takes it")
    result(f"download-driver peak RSS ({gib}) vs 32 MiB", peak_mib, 32, "MiB", "<=", 1.0)


if __name__ == "__main__":
    main()
