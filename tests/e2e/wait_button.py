#!/usr/bin/python3
"""Waits until the app shows a button of that name, or until none is shown,
as a person looking at the screen would: usage wait_button.py NAME shown|gone"""
import sys

from press_buttons import buttons, named, wait_until

from gi.repository import Atspi  # noqa: E402  (press_buttons asked for the version)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ('shown', 'gone'):
        print('usage: wait_button.py NAME shown|gone', flush=True)
        return 2
    name, wanted = sys.argv[1], sys.argv[2]
    if wait_until(lambda: any(named(button, name) for button in buttons(Atspi.get_desktop(0))), wanted):
        print(f'{name} {wanted}', flush=True)
        return 0
    print(f'button {name!r} never {wanted}', flush=True)
    return 1


if __name__ == '__main__':
    sys.exit(main())
