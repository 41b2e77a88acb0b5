#!/usr/bin/python3
"""Presses buttons of the app's dialogs through the accessibility tree, as a
person would, one name after the other: usage press_buttons.py NAME...
An argument key:KEY (key:Return, key:space, key:Escape) presses that key on
the keyboard instead, for whatever has the focus (a page's focused button:
the web content is not in the app's accessibility tree), type:TEXT types
TEXT on the keyboard, and wait:NAME waits for a button NAME without pressing
it (for a dialog to be up before typing into it)."""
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


def usable(button):
    # A button that cannot be pressed yet (a paste button before the clipboard
    # is read) is waited for, not pressed in vain.
    try:
        return button.get_state_set().contains(Atspi.StateType.SENSITIVE)
    except Exception:
        return False


def press(name, timeout, really=True):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for button in buttons(Atspi.get_desktop(0)):
            # GTK names a button after its label, sometimes twice ("확인 확인",
            # "_Cancel Cancel" with the mnemonic's underscore).
            label = (button.get_name() or '').replace('_', '')
            named = label in (name, f'{name} {name}') or label.split(' ')[0] == name
            if named and usable(button):
                if really:
                    Atspi.Accessible.get_action_iface(button).do_action(0)
                return True
        time.sleep(0.2)
    return False


KEYS = {'Return': 0xff0d, 'Escape': 0xff1b, 'space': 0x20}


def press_key(name):
    keysym = KEYS.get(name)
    return keysym is not None and Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)


def main():
    for name in sys.argv[1:]:
        if name.startswith('key:'):
            if not press_key(name[4:]):
                print(f'no key {name[4:]!r}', flush=True)
                return 1
        elif name.startswith('type:'):
            if not Atspi.generate_keyboard_event(0, name[5:], Atspi.KeySynthType.STRING):
                print(f'could not type {name[5:]!r}', flush=True)
                return 1
        elif name.startswith('wait:'):
            if not press(name[5:], 20, really=False):
                print(f'no button {name[5:]!r}', flush=True)
                return 1
        elif not press(name, 20):
            print(f'no button {name!r}', flush=True)
            return 1
        print(f'pressed {name}', flush=True)
        # The pressed dialog goes away before the next one is looked for.
        time.sleep(0.5)
    return 0


if __name__ == '__main__':
    sys.exit(main())
