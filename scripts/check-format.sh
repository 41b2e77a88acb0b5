#!/usr/bin/env bash
# Fails, naming each file, when a C++ file of the tree drifts from .clang-format.
# Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! report="$(git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror --style=file 2>&1)"; then
  echo "not formatted with .clang-format (run clang-format -i on them):" >&2
  grep -oE '^[^:]+\.(cpp|h):' <<<"$report" | sort -u | sed 's/:$//; s/^/  /' >&2
  exit 1
fi
