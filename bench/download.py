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
With --proxy, the same 1 GiB also goes through a tinyproxy of the script's
own on loopback, set as the desktop's proxy for the app's client (GNOME's
proxy settings in a keyfile of a private config folder, as GIO reads them)
and given to curl with -x: the app's client against curl, both through it.
A program a person runs, not a test."""

import argparse
import ctypes
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import free_port, result_line, start_service  # noqa: E402

GIB = 1 << 30
# How much the disk loop writes before it starts the writeback of it.
WRITEBACK_STEP = 8 << 20
SYNC_FILE_RANGE_WRITE = 2


def start_proxy(folder):
    """A tinyproxy on a free loopback port; its port and its process."""
    port = free_port()
    config = os.path.join(folder, "tinyproxy.conf")
    log = os.path.join(folder, "tinyproxy.log")
    with open(config, "w") as out:
        out.write(f"Port {port}\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 600\nLogFile \"{log}\"\n"
                  "LogLevel Info\n")
    proc = subprocess.Popen(["/usr/bin/tinyproxy", "-d", "-c", config], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    for _ in range(100):
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                return port, proc, log
        time.sleep(0.05)
    proc.kill()
    sys.exit("tinyproxy did not start")


def desktop_proxy_environment(folder, port):
    """GNOME's proxy settings pointing at the proxy, as GIO reads them on a GNOME desktop."""
    settings = os.path.join(folder, "config", "glib-2.0", "settings")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "keyfile"), "w") as out:
        out.write("[system/proxy]\nmode='manual'\nignore-hosts=@as []\n")
        for scheme in ("http", "https"):
            out.write(f"[system/proxy/{scheme}]\nhost='127.0.0.1'\nport={port}\n")
    env = dict(os.environ)
    env.update({"XDG_CONFIG_HOME": os.path.join(folder, "config"), "GSETTINGS_BACKEND": "keyfile",
                "XDG_CURRENT_DESKTOP": "GNOME"})
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy"):
        env.pop(name, None)
    return env


def run_driver(driver, url, dest, timeout, env=None):
    started = time.perf_counter()
    out = subprocess.run([driver, url, dest], capture_output=True, text=True, timeout=timeout, env=env)
    elapsed = time.perf_counter() - started
    if out.returncode != 0:
        sys.exit(f"download-driver failed: {out.stderr.strip()}")
    fields = dict(item.split("=") for item in out.stdout.split())
    return elapsed, int(fields["bytes"]), int(fields["max_rss_kib"]), int(fields["progress_reports"])


def run_curl(url, dest, timeout, durable, proxy=None):
    """curl's time, and of it the fsync's (0 unless durable), and the size stored."""
    started = time.perf_counter()
    command = ["curl", "-sS", "--fail", "-o", dest, url] + (["-x", proxy] if proxy else ["--noproxy", "*"])
    out = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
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


def result(*fields):
    print(result_line(*fields), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--driver", required=True, help="path to download-driver")
    parser.add_argument("--service", required=True, help="path to vantorell-demo-service")
    parser.add_argument("--runs", type=int, default=5, help="downloads of each, alternated")
    parser.add_argument("--size", type=int, default=GIB, help="bytes per download")
    parser.add_argument("--timeout", type=float, default=300.0)
    parser.add_argument("--proxy", action="store_true", help="also through a loopback tinyproxy, app and curl")
    args = parser.parse_args()

    service, base = start_service(args.service)
    port = urllib.parse.urlsplit(base).port
    url = f"http://127.0.0.1:{port}/__download?size={args.size}&name=bench.bin"
    kinds = ("app", "curl", "curl+fsync", "disk") + (
        ("app via proxy", "curl via proxy", "curl+fsync via proxy") if args.proxy else ())
    proxy_folder = tempfile.TemporaryDirectory(prefix="vantorell-bench-proxy-") if args.proxy else None
    proxy = None
    if proxy_folder:
        proxy_port, proxy, proxy_log = start_proxy(proxy_folder.name)
        proxy_env = desktop_proxy_environment(proxy_folder.name, proxy_port)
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
                    elif kind == "app via proxy":
                        elapsed, size, _, _ = run_driver(args.driver, url, dest, args.timeout, proxy_env)
                    elif kind in ("curl via proxy", "curl+fsync via proxy"):
                        elapsed, _, size = run_curl(url, dest, args.timeout, kind.startswith("curl+fsync"),
                                                    f"http://127.0.0.1:{proxy_port}")
                    elif kind == "disk":
                        elapsed, size = run_disk(dest, args.size, WRITEBACK_STEP)
                    else:
                        elapsed, synced, size = run_curl(url, dest, args.timeout, kind == "curl+fsync")
                        if kind == "curl+fsync":
                            fsyncs.append(synced)
                    if size != args.size:
                        sys.exit(f"{kind} stored {size} bytes, expected {args.size}")
                    rates[kind].append(size / elapsed / 1e6)
                via = (f", through the proxy: app {rates['app via proxy'][-1]:.0f} MB/s, "
                       f"curl {rates['curl via proxy'][-1]:.0f} MB/s, "
                       f"curl+fsync {rates['curl+fsync via proxy'][-1]:.0f} MB/s" if args.proxy else "")
                print(f"run {run + 1}: app client {rates['app'][-1]:.0f} MB/s, curl {rates['curl'][-1]:.0f} MB/s, "
                      f"curl+fsync {rates['curl+fsync'][-1]:.0f} MB/s (fsync {fsyncs[-1] * 1000:.0f} ms), "
                      f"disk loop {rates['disk'][-1]:.0f} MB/s{via}", flush=True)
            if os.path.exists(dest):
                os.unlink(dest)
        if proxy:
            # Every download of each kind went through the proxy, none around it.
            with open(proxy_log) as log:
                through = log.read().count("/__download?size=")
            if through < 3 * args.runs:
                sys.exit(f"the proxy saw {through} downloads, expected {3 * args.runs}")
    finally:
        service.terminate()
        service.wait()
        if proxy:
            proxy.terminate()
            proxy.wait()
        if proxy_folder:
            proxy_folder.cleanup()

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
    if args.proxy:
        durable = med["curl+fsync via proxy"]
        print(f"through the proxy: app {med['app via proxy']:.0f} MB/s, curl {med['curl via proxy']:.0f} MB/s, "
              f"curl then fsync {durable:.0f} MB/s")
        # The app's file is durable when it takes its name; curl's is not. The
        # same fetch through the same proxy, then an fsync, is what a durable
        # file through it takes.
        result(f"download {gib} through a proxy vs curl", med["app via proxy"], med["curl via proxy"], "MB/s", ">=",
               0.9, f"limit: curl through the proxy followed by an fsync of its file stores {gib} durably at "
               f"{durable:.0f} MB/s = {durable / med['curl via proxy']:.2f} x curl through it without a sync; the app "
               f"takes {med['app via proxy'] / durable:.2f} x that")
    result(f"download-driver peak RSS ({gib}) vs 32 MiB", peak_mib, 32, "MiB", "<=", 1.0)


if __name__ == "__main__":
    main()
