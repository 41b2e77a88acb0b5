#!/usr/bin/env python3
"""Download benchmark: a 1 GiB file from the loopback demo service, fetched by
the app's HTTP client (download-driver: CurlHttpClient on the GLib main loop,
to a destination, with progress, the way a named-file download runs) and by
the curl command line, alternated in one run. Prints the median throughput of
each, their ratio, and the driver's peak memory (resident set) during the
download. A program a person runs, not a test."""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

GIB = 1 << 30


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


def run_curl(url, dest, timeout):
    started = time.perf_counter()
    out = subprocess.run(["curl", "-sS", "--fail", "-o", dest, url], capture_output=True, text=True, timeout=timeout)
    elapsed = time.perf_counter() - started
    if out.returncode != 0:
        sys.exit(f"curl failed: {out.stderr.strip()}")
    return elapsed, os.path.getsize(dest)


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
    driver_rates, curl_rates, peaks, reports = [], [], [], []
    try:
        with tempfile.TemporaryDirectory(prefix="vantorell-bench-") as folder:
            dest = os.path.join(folder, "bench.bin")
            for run in range(args.runs):
                # Alternate which goes first, so neither always meets a warmer cache.
                order = ("driver", "curl") if run % 2 == 0 else ("curl", "driver")
                for which in order:
                    if os.path.exists(dest):
                        os.unlink(dest)
                    if which == "driver":
                        elapsed, size, peak, count = run_driver(args.driver, url, dest, args.timeout)
                        peaks.append(peak)
                        reports.append(count)
                        driver_rates.append(size / elapsed / 1e6)
                    else:
                        elapsed, size = run_curl(url, dest, args.timeout)
                        curl_rates.append(size / elapsed / 1e6)
                    if size != args.size:
                        sys.exit(f"{which} stored {size} bytes, expected {args.size}")
                print(f"run {run + 1}: app client {driver_rates[-1]:.0f} MB/s, curl {curl_rates[-1]:.0f} MB/s",
                      flush=True)
    finally:
        service.terminate()
        service.wait()

    app, cli = statistics.median(driver_rates), statistics.median(curl_rates)
    print(f"size: {args.size} bytes, runs: {args.runs} each (alternated)")
    print(f"app HTTP client: median {app:.0f} MB/s")
    print(f"curl command line: median {cli:.0f} MB/s")
    print(f"ratio app/curl: {app / cli:.2f}")
    print(f"download-driver peak RSS: {max(peaks) / 1024:.1f} MiB (median {statistics.median(peaks) / 1024:.1f} MiB)")
    print(f"progress reports per download: {min(reports)}..{max(reports)}")


if __name__ == "__main__":
    main()
