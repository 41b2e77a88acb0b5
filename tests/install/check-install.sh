#!/usr/bin/env bash
# usage: check-install.sh BUILD_DIR VERSION
#
# Installs the build into a scratch prefix as `cmake --install` would for a
# package, checks the desktop entry and the metainfo with the desktop's own
# validators, and runs the installed program away from the build tree.
set -euo pipefail

build="$1"
version="$2"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/vantorell-install-XXXXXX")"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

while read -r file; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done < <(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/installed-files")

desktop-file-validate "$prefix/share/applications/kr.vantorell.App.desktop" \
  "$prefix/share/applications/kr.vantorell.App.Push.desktop"
# The bus starts the programs where they were installed.
for service in kr.vantorell.App:vantorell-app kr.vantorell.App.Push:vantorell-push-agent; do
  exec_line="$(grep '^Exec=' "$prefix/share/dbus-1/services/${service%%:*}.service")"
  [ "$exec_line" = "Exec=$prefix/bin/${service##*:} --gapplication-service" ] ||
    { echo "${service%%:*}.service: $exec_line"; exit 1; }
done
appstreamcli validate --no-net --explain "$prefix/share/metainfo/kr.vantorell.App.metainfo.xml"

# From an empty folder, with the build tree out of reach of its name.
out="$(cd "$prefix" && ASAN_OPTIONS=detect_leaks=0 ./bin/vantorell-app --version)"
[ "$out" = "vantorell-app $version" ] || { echo "installed --version printed: $out"; exit 1; }
echo "installed tree of $version checks out"
