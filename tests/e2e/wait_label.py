#!/usr/bin/python3
"""Waits until the app shows a text (a label: the find bar's count, a title
of the shortcuts window), or until none is shown, as a person reading the
screen would: usage wait_label.py TEXT shown|gone"""
import sys

from press_buttons import wait_until

from gi.repository import Atspi  # noqa: E402  (press_buttons asked for the version)


def on_screen(node, role):
    # GTK says "showing" of its windows only; inside one, a widget that is
    # hidden is not "visible", and one with no text reads as nothing.
    states = node.get_state_set()
    if role in ('desktop frame', 'application'):
        return True
    if role in ('frame', 'window'):
        return states.contains(Atspi.StateType.SHOWING)
    if role == 'dialog':
        # A GtkMessageDialog on screen is "visible" but never "showing".
        return states.contains(Atspi.StateType.SHOWING) or states.contains(Atspi.StateType.VISIBLE)
    return states.contains(Atspi.StateType.VISIBLE)


def showing_labels(node, found):
    try:
        role = node.get_role_name()
        count = node.get_child_count()
        if not on_screen(node, role):
            return found
        if role == 'label':
            found.append(node.get_name() or '')
    except Exception:
        return found
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            showing_labels(child, found)
    return found


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ('shown', 'gone'):
        print('usage: wait_label.py TEXT shown|gone', flush=True)
        return 2
    text, wanted = sys.argv[1], sys.argv[2]
    labels = []

    def shown():
        labels[:] = showing_labels(Atspi.get_desktop(0), [])
        return text in labels

    if wait_until(shown, wanted):
        print(f'{text} {wanted}', flush=True)
        return 0
    print(f'label {text!r} never {wanted}; shown: {labels!r}', flush=True)
    return 1


if __name__ == '__main__':
    sys.exit(main())
