#!/usr/bin/python3
"""Puts a small PNG image on the display's clipboard, as a person copying an
image in another application would, and serves it until stopped. Prints
"clipboard ready" once it owns the clipboard."""
import sys

import gi

gi.require_version('Gdk', '4.0')
gi.require_version('GdkPixbuf', '2.0')
gi.require_version('Gtk', '4.0')
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk  # noqa: E402


def png_bytes():
    pixbuf = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, 64, 48)
    pixbuf.fill(0xd2691eff)
    ok, data = pixbuf.save_to_bufferv('png', [], [])
    if not ok:
        raise RuntimeError('the image could not be encoded')
    return GLib.Bytes.new(data)


def main():
    if not Gtk.init_check():
        print('no display', flush=True)
        return 1
    clipboard = Gdk.Display.get_default().get_clipboard()
    provider = Gdk.ContentProvider.new_for_bytes('image/png', png_bytes())
    if not clipboard.set_content(provider):
        print('the clipboard was not taken', flush=True)
        return 1
    loop = GLib.MainLoop()
    # The owner answers other applications' requests from its main loop.
    GLib.idle_add(lambda: print('clipboard ready', flush=True) and False)
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
