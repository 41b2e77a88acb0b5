#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need.
# Idempotent and quiet: when everything is present it runs no apt-get at all.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config libgtest-dev clang-format
  # core libraries
  nlohmann-json3-dev liburiparser-dev
  # Linux runtime
  libwebkitgtk-6.0-dev libgtk-4-dev libepoxy-dev libadwaita-1-dev adwaita-icon-theme libsecret-1-dev libsoup-3.0-dev
  libmosquitto-dev libgdk-pixbuf-2.0-dev
  # TLS and the desktop's proxy settings for libsoup and GIO (the downloads, like the engine)
  glib-networking gsettings-desktop-schemas
  # the engine's script library alone, for the script-string checks (bench/, integration tests)
  libjavascriptcoregtk-6.0-dev
  # running headless: display, session bus, keyring, broker
  xvfb xauth dbus dbus-bin gnome-keyring mosquitto mosquitto-clients
  # a clustering MQTT broker, started by the tests on loopback only
  rabbitmq-server
  # an HTTP proxy, started by the tests on loopback only, that downloads must go
  # through; a TLS server with a certificate no one vouches for
  tinyproxy openssl
  # test stand-ins on the private bus, and image checks
  python3-dbusmock at-spi2-core python3-gi gir1.2-atspi-2.0
  # checking the installed desktop entry and metainfo; the Debian package
  desktop-file-utils appstream dpkg-dev
  # the app's own texts in other languages (msgfmt), and a Korean locale to check them in
  gettext locales
  # the command-line client the download benchmark measures against
  curl
  # keys pressed on the test display, as a member types them
  xdotool
  # Korean text on the demo pages
  fonts-nanum
  # a phone's screen: Phosh's compositor nested in Xvfb, its on-screen keyboard,
  # screenshots, typing and turning the output on that Wayland display (the
  # phone tests and the phone benchmark)
  phoc squeekboard grim wtype wlr-randr
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The app's Korean texts are checked under a Korean locale, which Debian
# builds only on request.
korean_locale() { locale -a 2>/dev/null | grep -qix 'ko_KR.utf-\?8'; }
if [ ${#missing[@]} -eq 0 ]; then
  korean_locale && exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -eq 0 ]; then
  $SUDO localedef -i ko_KR -c -f UTF-8 ko_KR.UTF-8
  exit 0
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# The brokers, the Erlang port mapper and the proxy are started by the tests,
# on loopback; the system services their packages bring would listen on every
# interface, so none is started by the install nor at boot.
policy=/usr/sbin/policy-rc.d
made_policy=""
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  made_policy=1
fi
cleanup() { if [ -n "$made_policy" ]; then $SUDO rm -f "$policy"; fi; }
trap cleanup EXIT

$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
if command -v systemctl >/dev/null; then
  $SUDO systemctl disable mosquitto rabbitmq-server epmd.socket epmd.service tinyproxy >/dev/null 2>&1 || true
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl stop mosquitto rabbitmq-server epmd.socket epmd.service tinyproxy >/dev/null 2>&1 || true
  fi
fi
korean_locale || $SUDO localedef -i ko_KR -c -f UTF-8 ko_KR.UTF-8
