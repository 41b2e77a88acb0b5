#!/usr/bin/env bash
# usage: scripts/with-keyring.sh KEYRING_HOME COMMAND [ARG...]
#
# Inside a private session bus (dbus-run-session), starts a gnome-keyring
# Secret Service whose keyrings live under KEYRING_HOME, unlocks it with the
# password in KEYRING_HOME/password (made on first use), then runs COMMAND.
# The daemon goes away with the bus.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 KEYRING_HOME COMMAND [ARG...]" >&2
  exit 2
fi
keyring_home=$1
shift
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "$0: no session bus; run me under dbus-run-session" >&2
  exit 2
fi

mkdir -p "$keyring_home"
chmod 700 "$keyring_home"
password_file="$keyring_home/password"
if [ ! -s "$password_file" ]; then
  (umask 077 && head -c 24 /dev/urandom | base64 > "$password_file")
fi

# Without DISPLAY: with one, a wrong password would open a prompt nobody answers.
env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$keyring_home" \
  gnome-keyring-daemon --daemonize --unlock --components=secrets < "$password_file" > /dev/null

bus_call() {
  dbus-send --session --print-reply=literal --reply-timeout=5000 "$@" 2>/dev/null || true
}
# The daemon may return before it owns its name on the bus.
owner=""
for _ in $(seq 100); do
  owner=$(bus_call --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets)
  [[ "$owner" == *true* ]] && break
  sleep 0.1
done
if [[ "$owner" != *true* ]]; then
  echo "$0: gnome-keyring did not come up on the session bus" >&2
  exit 1
fi
locked=$(bus_call --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
  org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked)
if [[ "$locked" != *false* ]]; then
  echo "$0: the login keyring in $keyring_home stays locked (password file changed?)" >&2
  exit 1
fi

exec "$@"
