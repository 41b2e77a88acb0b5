#!/usr/bin/python3
"""Presses buttons of the app's dialogs through the accessibility tree, as a
person would, one step after the other: usage press_buttons.py STEP...
A STEP is a button's NAME, or
  text=VALUE  replaces what the dialog's text field holds with VALUE (through
              the field's editable-text interface);
  key:KEY     presses KEY (Return, space, Escape) on the keyboard, for whatever
              has the focus (a page's focused button: the web content is not
              in the app's accessibility tree);
  type:TEXT   types TEXT on the keyboard;
  click:X,Y   clicks the first mouse button at X,Y on the screen (the page's
              content is not in the accessibility tree);
  wait:NAME   waits for a button NAME without pressing it (for a dialog to be
              up before typing into it);
  now:NAME    presses a button NAME the moment it is there, whether or not it
              can be pressed yet (a click meant for what was under it);
  switch:NAME=on|off
              turns the switch (or check box) NAME on or off, as a click on it
              does, unless it is so already, and waits until it shows so."""
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402


def with_role(node, roles):
    found = []
    try:
        count = node.get_child_count()
        if node.get_role_name() in roles:
            found.append(node)
    except Exception:
        return found
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            found.extend(with_role(child, roles))
    return found


# The buttons a window's title bar draws for the window manager's part.
WINDOW_CONTROLS = ('Minimize', 'Maximize', 'Restore', 'Close')


def window_controls(node):
    """Whether node is a title bar's window controls: a group holding only
    those buttons (the app's own "Close" buttons are never among them)."""
    try:
        if node.get_role_name() != 'panel' or node.get_child_count() == 0:
            return False
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
        return all(c is not None and c.get_role_name() == 'push button' and c.get_name() in WINDOW_CONTROLS
                   for c in children)
    except Exception:
        return False


def buttons(node):
    found = []
    try:
        if window_controls(node):
            return found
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


# GTK 4.8 gives a GtkSwitch the check box role; later ones, the switch role.
SWITCH_ROLES = ('check box', 'switch', 'toggle button')


def switches(node):
    return with_role(node, SWITCH_ROLES)
    for i in range(count):
        child = node.get_child_at_index(i)
        if child is not None:
            found.extend(switches(child))
    return found


def switched_on(switch):
    try:
        states = switch.get_state_set()
        return states.contains(Atspi.StateType.CHECKED) or states.contains(Atspi.StateType.PRESSED)
    except Exception:
        return None


def wait_until(shown, wanted, seconds=20):
    """Asks shown() again and again until its answer is what wanted says
    ('shown' or 'gone'); False when that never happens within seconds."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if shown() == (wanted == 'shown'):
            return True
        time.sleep(0.2)
    return False


def named(button, name):
    # GTK names a button after its label, sometimes twice ("확인 확인",
    # "_Cancel Cancel" with the mnemonic's underscore).
    try:
        label = (button.get_name() or '').replace('_', '')
    except Exception:
        return False
    return label in (name, f'{name} {name}') or label.split(' ')[0] == name


def usable(button):
    # A button that cannot be pressed yet (a paste button before the clipboard
    # is read) is waited for, not pressed in vain.
    try:
        return button.get_state_set().contains(Atspi.StateType.SENSITIVE)
    except Exception:
        return False


def press(name, timeout, really=True, at_once=False):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for button in buttons(Atspi.get_desktop(0)):
            if named(button, name) and (at_once or usable(button)):
                if really:
                    Atspi.Accessible.get_action_iface(button).do_action(0)
                return True
        time.sleep(0.2)
    return False


def set_switch(name, on, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for switch in switches(Atspi.get_desktop(0)):
            if named(switch, name) and usable(switch):
                if switched_on(switch) != on:
                    Atspi.Accessible.get_action_iface(switch).do_action(0)
                return wait_until(lambda: switched_on(switch) == on, 'shown', 10)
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


KEYS = {'Return': 0xff0d, 'Escape': 0xff1b, 'space': 0x20}


def press_key(name):
    keysym = KEYS.get(name)
    return keysym is not None and Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)


def step(name):
    """Does one step; an error text when it could not be done."""
    if name.startswith('text='):
        return None if enter_text(name[len('text='):], 20) else f'no text field for {name!r}'
    if name.startswith('key:'):
        return None if press_key(name[4:]) else f'no key {name[4:]!r}'
    if name.startswith('type:'):
        typed = Atspi.generate_keyboard_event(0, name[5:], Atspi.KeySynthType.STRING)
        return None if typed else f'could not type {name[5:]!r}'
    if name.startswith('click:'):
        x, y = (int(v) for v in name[len('click:'):].split(','))
        return None if Atspi.generate_mouse_event(x, y, 'b1c') else f'could not click at {x},{y}'
    if name.startswith('now:'):
        return None if press(name[4:], 20, at_once=True) else f'no button {name[4:]!r}'
    if name.startswith('switch:'):
        label, _, position = name[len('switch:'):].rpartition('=')
        if position not in ('on', 'off'):
            return f'{name!r}: a switch is turned on or off'
        return None if set_switch(label, position == 'on', 20) else f'no switch {label!r} that turned {position}'
    if name.startswith('wait:'):
        return None if press(name[5:], 20, really=False) else f'no button {name[5:]!r}'
    return None if press(name, 20) else f'no button {name!r}'


def run_steps(step_of, steps):
    """Does each step with step_of (which returns why it could not, or
    None), saying so as it goes; 1 at the first that fails, else 0."""
    for text in steps:
        error = step_of(text)
        if error:
            print(error, flush=True)
            return 1
        print(f'done {text}', flush=True)
        # The pressed dialog goes away before the next one is looked for.
        time.sleep(0.5)
    return 0


if __name__ == '__main__':
    sys.exit(run_steps(step, sys.argv[1:]))
