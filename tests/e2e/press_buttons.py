#!/usr/bin/python3
"""Presses buttons of the app's dialogs through the accessibility tree, as a
person would, one name after the other: usage press_buttons.py STEP...
where a STEP is a button's NAME, or text=VALUE to replace what the dialog's
text field holds with VALUE (through the field's editable-text interface)."""
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402


def buttons(node):
    found = []
    try:
        count = node.get_child_count()
        if node.get_role_name() == 'push button':
            found.append(node)
    except Exception:
        return found
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            found.extend(buttons(child))
    return found


def named(button, name):
    # GTK names a button after its label, sometimes twice ("확인 확인").
    try:
        label = button.get_name() or ''
    except Exception:
        return False
    return label == name or label.split(' ')[0] == name


def press(name, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for button in buttons(Atspi.get_desktop(0)):
            if named(button, name):
                Atspi.Accessible.get_action_iface(button).do_action(0)
                return True
        time.sleep(0.2)
    return False


def find_role(node, role):
    try:
        if node.get_role_name() == role:
            return node
        count = node.get_child_count()
    except Exception:
        return None
    for i in range(count):
        child = node.get_child_at_index(i)
        found = find_role(child, role) if child is not None else None
        if found is not None:
            return found
    return None


def enter_text(value, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        field = find_role(Atspi.get_desktop(0), 'text')
        if field is not None:
            return Atspi.Accessible.get_editable_text_iface(field).set_text_contents(value)
        time.sleep(0.2)
    return False


def main():
    for name in sys.argv[1:]:
        if name.startswith('text='):
            if not enter_text(name[len('text='):], 20):
                print(f'no text field for {name!r}', flush=True)
                return 1
            print(f'entered {name}', flush=True)
            continue
        if not press(name, 20):
            print(f'no button {name!r}', flush=True)
            return 1
        print(f'pressed {name}', flush=True)
        # The pressed dialog goes away before the next one is looked for.
        time.sleep(0.5)
    return 0


if __name__ == '__main__':
    sys.exit(main())
