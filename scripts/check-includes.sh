#!/usr/bin/env bash
# Fails, naming each, when a source under src/ includes a header by a path
# relative to its own folder ("../web/x.h", or "x.h" beside the file):
# such an include would reach past the include roots that keep each library
# in its layer (cmake/IncludeRoots.cmake). Headers are named from a root:
# "linux/ui/find_bar.h", "web/bridge.h".
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

status=0
while IFS= read -r -d '' file; do
  folder="$(dirname "$file")"
  while IFS= read -r header; do
    if [[ "$header" == ../* || -e "$folder/$header" ]]; then
      echo "$file: \"$header\" is reached from the file's own folder; name it from an include root" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -z 'src/*.cpp' 'src/*.h')
exit "$status"
