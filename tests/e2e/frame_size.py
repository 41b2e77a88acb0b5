#!/usr/bin/python3
"""Prints the size of the app's main window as the accessibility tree gives
it (the frame's Component extents, in logical pixels), once it has one that
stays the same for a moment: a window being maximized is measured after its
last resize. usage frame_size.py; prints "frame WIDTHxHEIGHT"."""
import sys
import time

from press_buttons import with_role

from gi.repository import Atspi  # noqa: E402  (press_buttons asked for the version)


def frame_size():
    for frame in with_role(Atspi.get_desktop(0), ('frame',)):
        try:
            if not frame.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
            extents = frame.get_extents(Atspi.CoordType.WINDOW)
        except Exception:
            continue
        if extents.width > 0 and extents.height > 0:
            return extents.width, extents.height
    return None


def main():
    deadline = time.time() + 20
    last, since = None, time.time()
    while time.time() < deadline:
        size = frame_size()
        if size != last:
            last, since = size, time.time()
        elif size is not None and time.time() - since >= 1.0:
            print(f'frame {size[0]}x{size[1]}', flush=True)
            return 0
        time.sleep(0.2)
    print(f'no frame of a steady size (last {last})', flush=True)
    return 1


if __name__ == '__main__':
    sys.exit(main())
