#!/usr/bin/env python3
"""Background push benchmark: what keeping push running costs, against
mosquitto_sub subscribed to the same loopback broker with the same keepalive,
both connected at once in one run. A program a person runs, not a test.

The subject is the push agent (vantorell-push-agent --data-dir DIR, the
broker in VANTORELL_PUSH_BROKER as the window hands it over), what the app
keeps running with its window closed; in a build without it, the app itself
(window open, WebKit's processes included), which holds the same MQTT client
in-process, and every measure says so.

  PSS       the summed proportional set size (/proc/PID/smaps_rollup) of the
            subject's processes against mosquitto_sub's, both idle and
            connected, samples alternated, median of each.
  wakeups   voluntary context switches (/proc/PID/task/*/status, summed over
            every thread) over one idle window, both side by side, so one
            window serves both.
  latency   from a publish (stamped just before it is written to the broker)
            to the Notify call reaching org.freedesktop.Notifications (a
            daemon of this script's own, bench/notify_daemon.py, stamps it),
            against mosquitto_sub printing the same message (stamped when its
            line arrives on its stdout); publishes alternate between the two,
            median of each. Alternated with them, a bare client already on
            the session bus calls Notify on the same daemon: what the D-Bus
            hop alone takes, which the subject adds to an MQTT client's time
            however little it does; where mosquitto_sub's time plus that hop
            is already above the goal, the script says so.

Besides the human lines it prints one RESULT line per measure (see bench/run).
It needs a session bus (and, for the app, a display); bench/run-push gives it
one."""

import argparse
import json
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Child, load_line, result_line, start_broker  # noqa: E402
from memory import descendants, pss_kib, tree_pss_kib  # noqa: E402
from wakeups import switches_between, voluntary_switches  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with Debian's python3-gi, for the notification daemon


class Publisher:
    """One MQTT 3.1.1 connection that publishes at QoS 1, as the service does,
    and stamps each publish just before its bytes are written."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        client_id = b"vantorell-bench-publisher"
        # Protocol level 4, clean session, no keepalive.
        self._send(0x10, b"\x00\x04MQTT\x04\x02\x00\x00" + len(client_id).to_bytes(2, "big") + client_id)
        connack = self._receive(4)
        if connack[0] != 0x20 or connack[3] != 0:
            raise RuntimeError(f"the broker refused the publisher: {connack!r}")
        self.mid = 0

    def _send(self, kind, body):
        length, encoded = len(body), bytearray()
        while True:
            byte, length = length % 128, length // 128
            encoded.append(byte | (0x80 if length else 0))
            if not length:
                break
        self.sock.sendall(bytes([kind]) + bytes(encoded) + body)

    def _receive(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise RuntimeError("the broker closed the publisher's connection")
            data += chunk
        return data

    def publish(self, topic, payload):
        """The monotonic stamp taken just before the PUBLISH went out; returns once the broker acked it."""
        self.mid = self.mid % 65535 + 1
        name = topic.encode()
        body = len(name).to_bytes(2, "big") + name + self.mid.to_bytes(2, "big") + payload.encode()
        stamp = time.monotonic()
        self._send(0x32, body)
        ack = self._receive(4)
        if ack[0] != 0x40:
            raise RuntimeError(f"unexpected answer to a publish: {ack!r}")
        return stamp

    def close(self):
        try:
            self.sock.sendall(b"\xe0\x00")
        except OSError:
            pass
        self.sock.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True)
    parser.add_argument("--agent", help="vantorell-push-agent; without it (or when it is not there) the app is measured")
    parser.add_argument("--service", required=True, help="the demo service, which the app opens")
    parser.add_argument("--publishes", type=int, default=10, help="publishes to each, alternated")
    parser.add_argument("--window", type=float, default=300, help="seconds of the idle window for wakeups")
    # GLib ends a worker thread left idle for 15 s (the subject's first connection
    # attempt ran on one); an ended thread's last switches could not be counted.
    parser.add_argument("--settle", type=float, default=20, help="seconds idle before the window opens")
    parser.add_argument("--timeout", type=float, default=30)
    args = parser.parse_args()
    started = time.monotonic()
    print(load_line(), flush=True)

    agent = args.agent if args.agent and os.access(args.agent, os.X_OK) else None
    label = "push agent" if agent else "app (no push agent)"
    if not agent:
        print("no vantorell-push-agent in this build: measuring the app process (window open, WebKit's processes "
              "included), which keeps the same MQTT client in-process", flush=True)

    children = []
    with tempfile.TemporaryDirectory(prefix="vantorell-bench-push-") as scratch:
        try:
            broker, port = start_broker(scratch)
            children.append(broker)
            url = f"mqtt://127.0.0.1:{port}"

            daemon = Child([SYSTEM_PYTHON, os.path.join(HERE, "notify_daemon.py")], stdin=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
            children.append(daemon)
            if not daemon.wait_for(lambda line: line == "ready", 10):
                raise RuntimeError("the notification daemon did not start: " +
                                   " / ".join(text for _, text in daemon.lines))

            data = os.path.join(scratch, "data")
            os.makedirs(data, mode=0o700)
            env = None
            if agent:
                # As the window starts it: the brokers in its environment, not on its command line.
                cmd = [agent, "--data-dir", data]
                env = dict(os.environ, VANTORELL_PUSH_BROKER=url)
            else:
                service = Child([args.service, "--port", "0"])
                children.append(service)
                listening = service.wait_for(lambda line: line.startswith("listening on "), 10)
                if not listening:
                    raise RuntimeError("the demo service did not start")
                cmd = [args.app, "--base-url", listening[2][len("listening on "):], "--cookie-domain", "127.0.0.1",
                       "--data-dir", data, "--push-broker", url]
            # Its stderr, merged, is read for the lines that say it connected too.
            subject = Child(cmd, stderr=subprocess.STDOUT, env=env)
            children.append(subject)
            if not subject.wait_for(lambda line: line.startswith("push: connected to "), args.timeout):
                raise RuntimeError(f"{os.path.basename(cmd[0])} did not connect to the broker:\n" +
                                   "\n".join(text for _, text in subject.lines[-20:]))
            with open(os.path.join(data, "push-token")) as f:
                device_topic = "devices/" + f.read().strip()

            # The keepalive the subject asked the broker for, as mosquitto logged it.
            seen = broker.wait_for(lambda line: re.search(r" as vantorell-[0-9a-f]+ \(p\d+, c\d+, k\d+\)", line),
                                   5)
            if not seen:
                raise RuntimeError("mosquitto logged no keepalive for the subject")
            keepalive = int(re.search(r", k(\d+)\)", seen[2]).group(1))
            reference_topic = "bench/reference"
            reference = Child(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-t", reference_topic,
                               "-q", "1", "-k", str(keepalive), "-c", "-i", "vantorell-bench-reference"])
            children.append(reference)

            publisher = Publisher(port)
            hop = Child([SYSTEM_PYTHON, os.path.join(HERE, "notify_daemon.py"), "--client"], stdin=subprocess.PIPE,
                        stderr=subprocess.STDOUT)
            children.append(hop)
            if not hop.wait_for(lambda line: line == "ready", 10):
                raise RuntimeError("the bare Notify client did not start")

            def notified(body):
                return lambda line: line.startswith("notify ") and line.endswith("\t" + body)

            def delivered(body):
                return lambda line: line == json.dumps({"title": "Bench", "body": body})

            def deliver(side, body):
                """Publishes body to side ('subject' or 'reference'), or has the bare client send it
                ('hop'); the time from publish (or call) to arrival in s, or None."""
                payload = json.dumps({"title": "Bench", "body": body})
                if side == "hop":
                    start, sent_from = daemon.count(), hop.count()
                    hop.proc.stdin.write(body.encode() + b"\n")
                    hop.proc.stdin.flush()
                    got = daemon.wait_for(notified(body), 5, start)
                    sent = hop.wait_for(lambda line: line.startswith("sent ") and line.endswith(" " + body), 5,
                                        sent_from)
                    return float(got[2].split()[1]) - float(sent[2].split()[1]) if got and sent else None
                if side == "subject":
                    start = daemon.count()
                    sent = publisher.publish(device_topic, payload)
                    got = daemon.wait_for(notified(body), 5, start)
                    return float(got[2].split()[1]) - sent if got else None
                start = reference.count()
                sent = publisher.publish(reference_topic, payload)
                got = reference.wait_for(delivered(body), 5, start)
                return got[1] - sent if got else None

            # Both say they are connected before the broker has their
            # subscriptions: a probe each until one gets through.
            for side in ("subject", "reference"):
                for attempt in range(int(args.timeout)):
                    if deliver(side, f"probe {side} {attempt}") is not None:
                        break
                else:
                    raise RuntimeError(f"no probe message reached the {side}")
            print(f"both subscribed at {url}, keepalive {keepalive} s", flush=True)

            time.sleep(args.settle)
            subject_pids, reference_pids = descendants(subject.proc.pid), [reference.proc.pid]
            print(f"idle window of {args.window:.0f} s, both side by side"
                  f"{' (shortened from 5 minutes)' if args.window < 300 else ''}", flush=True)
            before = (voluntary_switches(subject_pids), voluntary_switches(reference_pids))
            time.sleep(args.window)
            subject_pids = descendants(subject.proc.pid)
            after = (voluntary_switches(subject_pids), voluntary_switches(reference_pids))
            wakeups = (switches_between(before[0], after[0]), switches_between(before[1], after[1]))
            for side, (start, end) in zip((label, "mosquitto_sub"), zip(before, after)):
                # A thread's name may change, so threads are matched by pid and tid.
                alive = {key[:2] for key in end}
                ended = [key[2] for key in start if key[:2] not in alive]
                if ended:
                    print(f"{side}: {len(ended)} thread(s) ended during the window ({', '.join(ended)}); "
                          f"what they did after its start is not counted", flush=True)
            print(f"wakeups in {args.window:.0f} s: {label} {wakeups[0]} ({len(subject_pids)} process(es), "
                  f"{len(after[0])} threads), mosquitto_sub {wakeups[1]} ({len(after[1])} thread(s))", flush=True)
            if subject.proc.poll() is not None or reference.proc.poll() is not None:
                raise RuntimeError("a subscriber ended during the idle window")

            # Still idle and connected: memory, alternated.
            pss = {"subject": [], "reference": []}
            for i in range(5):
                for side in (("subject", "reference") if i % 2 == 0 else ("reference", "subject")):
                    pss[side].append(tree_pss_kib(subject.proc.pid) if side == "subject"
                                     else pss_kib(reference_pids))
                time.sleep(0.2)
            memory = {side: statistics.median(values) / 1024 for side, values in pss.items()}
            print(f"PSS, idle and connected, median of 5: {label} {memory['subject']:.1f} MiB, "
                  f"mosquitto_sub {memory['reference']:.2f} MiB", flush=True)

            times = {"subject": [], "reference": [], "hop": []}
            sides = ("subject", "reference", "hop")
            for i in range(args.publishes):
                # Each side comes first, second and last in turn.
                for side in sides[i % 3:] + sides[:i % 3]:
                    took = deliver(side, f"message {i} for the {side}")
                    if took is None:
                        raise RuntimeError(f"message {i} did not reach the {side} within 5 s")
                    times[side].append(took * 1000)
                    time.sleep(0.2)
            latency = {side: statistics.median(values) for side, values in times.items()}
            print(f"publish to arrival, median of {args.publishes}: {label} (Notify) {latency['subject']:.2f} ms "
                  f"[{min(times['subject']):.2f} .. {max(times['subject']):.2f}], mosquitto_sub (line on stdout) "
                  f"{latency['reference']:.2f} ms [{min(times['reference']):.2f} .. {max(times['reference']):.2f}]; "
                  f"a bare client's Notify call alone {latency['hop']:.2f} ms "
                  f"[{min(times['hop']):.2f} .. {max(times['hop']):.2f}]", flush=True)
            publisher.close()
        finally:
            for child in reversed(children):
                child.stop()

    note = None if agent else "measured on the app process, window open: this build has no vantorell-push-agent"
    # However little the subject does, its Notify call crosses the session bus.
    floor = (latency["reference"] + latency["hop"]) / latency["reference"]
    print(f"publish to Notify, mosquitto_sub's time plus a bare Notify call: {floor:.2f} x mosquitto_sub; "
          f"{label}/that {latency['subject'] / (latency['reference'] + latency['hop']):.2f}")
    latency_note = note
    if floor > 1.1:
        print(f"  the goal 1.1 x mosquitto_sub cannot hold: the D-Bus hop alone takes it to {floor:.2f} x")
        latency_note = "; ".join(filter(None, [note, (
            f"limit: mosquitto_sub's time plus a bare client's Notify call on the same daemon is {floor:.2f} x "
            f"mosquitto_sub; the {label} takes "
            f"{latency['subject'] / (latency['reference'] + latency['hop']):.2f} x that")]))
    print()
    print(load_line())
    print(f"took {time.monotonic() - started:.0f} s")
    # Two decimals: a few MiB and a few milliseconds.
    print(result_line(f"{label} PSS, idle, connected", memory["subject"], memory["reference"], "MiB", "<=", 4,
                      note, digits=2))
    if wakeups[1] > 0:
        print(result_line(f"{label} wakeups in {args.window:.0f} s idle", wakeups[0], wakeups[1], "wakeups", "<=", 1,
                          note, digits=2))
    else:
        print(f"mosquitto_sub made no wakeup in {args.window:.0f} s: no ratio")
    print(result_line(f"{label} publish to Notify", latency["subject"], latency["reference"], "ms", "<=", 1.1,
                      latency_note, digits=2))


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as error:
        sys.exit(f"push benchmark: {error}")
