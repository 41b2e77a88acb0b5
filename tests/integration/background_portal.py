'''A stand-in for the desktop's portal with its Background interface, as a
python-dbusmock template:

  python3 -m dbusmock --template background_portal.py -p '{"response": 1}'

RequestBackground returns a Request object at the path the portal's
documentation predicts (from the caller's name and its handle_token) and
emits its Response shortly after. Parameters:
  response    the Response's code: 0 granted (the default), 1 cancelled by
              the member, 2 otherwise ended
  background  the results' "background" (default true)
  autostart   whether the portal takes the start at login when asked
              (default true): the results' "autostart" is this and the
              request's own
  own_path    answer on a path of the portal's own making, as portals
              before version 0.9 did (default false)
  never       never emit the Response (default false)
Each request is printed as one line: "request: autostart=BOOL commandline=JSON".
'''
import json

import dbus
from dbusmock import mockobject
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Background'
SYSTEM_BUS = False
REQUEST_IFACE = 'org.freedesktop.portal.Request'


def load(mock, parameters):
    mock.answer = {
        'response': int(parameters.get('response', 0)),
        'background': bool(parameters.get('background', True)),
        'autostart': bool(parameters.get('autostart', True)),
        'own_path': bool(parameters.get('own_path', False)),
        'never': bool(parameters.get('never', False)),
    }
    mock.requests = 0
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(2, variant_level=1)})


@dbus.service.method(MAIN_IFACE, in_signature='sa{sv}', out_signature='o', sender_keyword='sender')
def RequestBackground(self, window, options, sender):
    self.requests += 1
    asked = bool(options.get('autostart', False))
    commandline = [str(argument) for argument in options.get('commandline', [])]
    self.log(f'request: autostart={str(asked).lower()} commandline={json.dumps(commandline)}')
    if self.answer['own_path']:
        path = f'/org/freedesktop/portal/desktop/request/made_up/r{self.requests}'
    else:
        token = str(options.get('handle_token', f'r{self.requests}'))
        path = '/org/freedesktop/portal/desktop/request/' + sender[1:].replace('.', '_') + '/' + token
    self.AddObject(path, REQUEST_IFACE, {}, [('Close', '', '', '')])
    request = mockobject.objects[path]
    results = {
        'background': dbus.Boolean(self.answer['background'], variant_level=1),
        'autostart': dbus.Boolean(self.answer['autostart'] and asked, variant_level=1),
    }

    def respond():
        request.EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}', [dbus.UInt32(self.answer['response']), results])
        self.RemoveObject(path)
        return False

    # After the method's reply, as the portal does.
    if not self.answer['never']:
        GLib.timeout_add(50, respond)
    return dbus.ObjectPath(path)
