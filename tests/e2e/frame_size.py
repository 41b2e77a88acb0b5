#!/usr/bin/python3
"""Prints the size of the app's main window as the accessibility tree gives
it (the frame's Component extents, in logical pixels), once it has one that
stays the same for a moment: a window being maximized is measured after its
last resize. usage frame_size.py [CONTROL]; prints "frame WIDTHxHEIGHT".

Given a CONTROL (a button's NAME, switch:NAME or label:TEXT), it first
prints what a person would see of the view that control belongs to, once
the app's windows keep their sizes:
  window WIDTHxHEIGHT NAME       each of the app's windows (dialogs too);
  control X,Y WIDTHxHEIGHT of WINDOW WIDTHxHEIGHT
                                 where the control is in its window;
  beyond X,Y WIDTHxHEIGHT NAME of WINDOW WIDTHxHEIGHT
                                 a button or text that reaches past a side
                                 of its window, where nobody can scroll to it."""
import sys
import time

from press_buttons import SWITCH_ROLES, buttons, named, with_role

from gi.repository import Atspi  # noqa: E402  (press_buttons asked for the version)

# What a person reads or presses; a panel may well be wider than its window.
SEEN_ROLES = ('push button', 'toggle button', 'label', 'check box', 'switch', 'text', 'combo box')


def extents(node):
    try:
        return node.get_extents(Atspi.CoordType.WINDOW)
    except Exception:
        return None


def frame_size():
    for frame in with_role(Atspi.get_desktop(0), ('frame',)):
        try:
            if not frame.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
        except Exception:
            continue
        box = extents(frame)
        if box is not None and box.width > 0 and box.height > 0:
            return box.width, box.height
    return None


def windows():
    """The app's toplevels with a size: GTK 4.8 marks only some of them showing."""
    found = []
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            count = app.get_child_count() if app is not None else 0
        except Exception:
            continue
        for j in range(count):
            window = app.get_child_at_index(j)
            box = extents(window) if window is not None else None
            if box is not None and box.width > 0 and box.height > 0:
                found.append((window, box))
    return found


def sizes():
    return sorted((box.width, box.height, window.get_name() or '') for window, box in windows())


def find_control(text, window):
    kind, _, name = text.partition(':')
    if kind == 'switch':
        return next((s for s in with_role(window, SWITCH_ROLES) if named(s, name)), None)
    if kind == 'label':
        return next((label for label in with_role(window, ('label',)) if label.get_name() == name), None)
    return next((button for button in buttons(window) if named(button, text)), None)


def report(control):
    for window, box in windows():
        print(f'window {box.width}x{box.height} {window.get_name()}', flush=True)
    deadline = time.time() + 20
    while time.time() < deadline:
        # The newest window first: a view's own name may also be on the main window.
        for window, box in reversed(windows()):
            node = find_control(control, window)
            where = extents(node) if node is not None else None
            if where is None or where.width <= 0:
                continue
            print(f'control {where.x},{where.y} {where.width}x{where.height} of {box.width}x{box.height}', flush=True)
            for other, other_box in windows():
                for seen in with_role(other, SEEN_ROLES):
                    at = extents(seen)
                    # A page of a stack not shown has no size.
                    if at is None or at.width <= 0 or at.height <= 0:
                        continue
                    if at.x < 0 or at.x + at.width > other_box.width:
                        print(f'beyond {at.x},{at.y} {at.width}x{at.height} {seen.get_name()!r} of '
                              f'{other_box.width}x{other_box.height}', flush=True)
            return True
        time.sleep(0.2)
    print(f'no control {control!r} in any window', flush=True)
    return False


def main():
    deadline = time.time() + 20
    last, since = None, time.time()
    while time.time() < deadline:
        size = frame_size()
        seen = (size, sizes()) if len(sys.argv) > 1 else size
        if seen != last:
            last, since = seen, time.time()
        elif size is not None and time.time() - since >= 1.0:
            if len(sys.argv) > 1 and not report(sys.argv[1]):
                return 1
            print(f'frame {size[0]}x{size[1]}', flush=True)
            return 0
        time.sleep(0.2)
    print(f'no frame of a steady size (last {last})', flush=True)
    return 1


if __name__ == '__main__':
    sys.exit(main())
