#!/bin/bash
# Checks that every tracked C++ source keeps the format of .clang-format; prints the first
# differences and fails when any file differs. `--fix` formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
  head -40 "$report"
  echo "Formatting differs from .clang-format (bash tools/check_format.sh --fix formats it)."
  exit 1
fi
