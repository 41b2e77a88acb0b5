#!/usr/bin/python3
"""A notification daemon for bench/push.py: owns org.freedesktop.Notifications
on the session bus and prints one line per Notify call, stamped with
time.monotonic() as the call arrives (the clock is the machine's, so the
stamp compares with one taken in another process):

    ready
    notify 12345.678901 SUMMARY<TAB>BODY

It ends when its standard input closes or on SIGTERM. With --client it is the
other end instead, a bare client already on the bus: for each line BODY read
from its standard input it stamps the time, calls Notify("Bench", BODY) and
prints "sent STAMP BODY" once the call returned, so that the two stamps give
what one Notify call takes to reach the daemon.

Needs Debian's python3-gi (run it with /usr/bin/python3)."""

import signal
import sys
import time

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def client():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    print("ready", flush=True)
    for line in sys.stdin:
        body = line.rstrip("\n")
        arguments = GLib.Variant("(susssasa{sv}i)", ("bench", 0, "", "Bench", body, [], {}, -1))
        stamp = time.monotonic()
        bus.call_sync(NAME, PATH, NAME, "Notify", arguments, GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000,
                      None)
        print(f"sent {stamp:.6f} {body}", flush=True)


def main():
    if sys.argv[1:] == ["--client"]:
        return client()
    loop = GLib.MainLoop()
    counter = [0]

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            stamp = time.monotonic()
            summary, body = parameters[3], parameters[4]
            counter[0] += 1
            print(f"notify {stamp:.6f} {summary}\t{body}", flush=True)
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("bench", "vantorell", "1", "1.2")))
        else:
            invocation.return_value(None)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object(PATH, node.interfaces[0], call, None, None)

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print(f"cannot own {NAME} on the session bus", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, lambda *_: loop.quit() or False)
    loop.run()


if __name__ == "__main__":
    main()
