#!/usr/bin/env bash
# usage: check-package.sh BUILD_DIR VERSION
#
# Builds the Debian package of the build with CPack, checks what it declares
# and holds, then unpacks it into a scratch root as dpkg would install it and
# runs the program from there.
set -euo pipefail

build="$1"
version="$2"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vantorell-package-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" > "$scratch/cpack.log" ||
  { cat "$scratch/cpack.log"; exit 1; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package, found: ${debs[*]}"; exit 1; }
deb="${debs[0]}"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vantorell-app ] || { echo "Package: $(field Package)"; exit 1; }
[ "$(field Version)" = "$version" ] || { echo "Version: $(field Version)"; exit 1; }
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || { echo "Architecture: $(field Architecture)"; exit 1; }
# The libraries the program links, as dpkg-shlibdeps names their packages.
depends="$(field Depends)"
for library in libwebkitgtk-6.0-4 libgtk-4-1 libadwaita-1-0 libsecret-1-0 libsoup-3.0-0 libmosquitto1 libc6; do
  grep -Eq "(^|, )$library( |,|$)" <<< "$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
# Downloads go through libsoup, as the engine's own requests do: no second
# HTTP and TLS stack comes with the app.
if grep -Eq "(^|, )libcurl" <<< "$depends"; then echo "Depends names libcurl: $depends"; exit 1; fi

contents="$(dpkg-deb --contents "$deb" | awk '{print $NF}')"
while read -r file; do
  grep -qx -- "./usr/$file" <<< "$contents" || { echo "not in the package: $file"; exit 1; }
done < <(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/installed-files")
# Nothing of the build tree, the tests or the demo service goes with it.
if grep -Eq "demo-service|/include/|\.a$|/build/" <<< "$contents"; then
  echo "the package holds more than the app:"; echo "$contents"; exit 1
fi

root="$scratch/root"
dpkg-deb --extract "$deb" "$root"
# The bus starts the programs where the package puts them, not where the build would have.
grep -qx "Exec=/usr/bin/vantorell-push-agent --gapplication-service" \
  "$root/usr/share/dbus-1/services/kr.vantorell.App.Push.service" ||
  { echo "the agent's service file:"; cat "$root/usr/share/dbus-1/services/kr.vantorell.App.Push.service"; exit 1; }
out="$(cd "$root" && ASAN_OPTIONS=detect_leaks=0 ./usr/bin/vantorell-app --version)"
[ "$out" = "vantorell-app $version" ] || { echo "packaged --version printed: $out"; exit 1; }
echo "package $(basename "$deb") checks out; Depends: $depends"
