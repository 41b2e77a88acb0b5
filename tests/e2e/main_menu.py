#!/usr/bin/python3
"""Uses the app's header bar through the accessibility tree, as a person
tapping it would, one step after the other: usage main_menu.py STEP...
A STEP is
  menu:ITEM        opens the primary menu (the button "Main Menu") and
                   chooses ITEM in it;
  press:NAME       presses the header bar's button NAME (Back, Reload);
  enabled:NAME     waits until the button NAME can be pressed;
  disabled:NAME    waits until the button NAME is shown but cannot be pressed."""
import sys
import time

from press_buttons import buttons, named, run_steps, usable, wait_until, with_role

from gi.repository import Atspi  # noqa: E402  (press_buttons asked for the version)


def pressable(node):
    # GTK gives a menu button an outer node without actions round the
    # button that takes the click.
    try:
        action = Atspi.Accessible.get_action_iface(node)
        return action is not None and action.get_n_actions() > 0
    except Exception:
        return False


def find(roles, name):
    for node in with_role(Atspi.get_desktop(0), roles):
        if named(node, name) and pressable(node):
            return node
    return None


def act(roles, name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        node = find(roles, name)
        if node is not None and usable(node):
            Atspi.Accessible.get_action_iface(node).do_action(0)
            return True
        time.sleep(0.2)
    return False


def button_state(name):
    """'enabled', 'disabled', or None while no such button is shown."""
    for button in buttons(Atspi.get_desktop(0)):
        if named(button, name) and pressable(button):
            return 'enabled' if usable(button) else 'disabled'
    return None


def step(text):
    kind, _, name = text.partition(':')
    if kind == 'menu':
        if not act(('push button', 'toggle button'), 'Main Menu'):
            return 'no Main Menu button'
        return None if act(('menu item',), name) else f'no menu item {name!r}'
    if kind == 'press':
        return None if act(('push button',), name) else f'no button {name!r}'
    if kind in ('enabled', 'disabled'):
        if wait_until(lambda: button_state(name) == kind, 'shown'):
            return None
        return f'button {name!r} never {kind} (it is {button_state(name) or "not shown"})'
    return f'unknown step {text!r}'


if __name__ == '__main__':
    sys.exit(run_steps(step, sys.argv[1:]))
