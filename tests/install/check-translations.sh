#!/usr/bin/env bash
# usage: check-translations.sh SOURCE_DIR
#
# Every text the app marks for translation has a translation in every
# language of po/LINGUAS, and every catalog compiles cleanly.
set -euo pipefail

source_dir="$1"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/vantorell-po-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

"$source_dir/scripts/update-translations" "$scratch/vantorell-app.pot"
count="$(grep -c '^msgid "[^"]' "$scratch/vantorell-app.pot" || true)"
[ "$count" -gt 0 ] || { echo "no texts marked for translation were found"; exit 1; }

status=0
while read -r language; do
  [ -n "$language" ] || continue
  po="$source_dir/po/$language.po"
  msgfmt --check -o /dev/null "$po" || status=1
  # Untranslated and fuzzy entries count as missing.
  if ! msgcmp "$po" "$scratch/vantorell-app.pot"; then
    echo "po/$language.po lacks translations; run scripts/update-translations and translate them"
    status=1
  fi
done < <(grep -v '^#' "$source_dir/po/LINGUAS")
[ "$status" -eq 0 ] && echo "$count texts, translated in: $(grep -v '^#' "$source_dir/po/LINGUAS" | xargs)"
exit "$status"
