#!/bin/bash
# Installs what is missing, builds, generates a large ledger and measures the program's
# routes against the engine's own time for the same work. Extra arguments go to qz-bench
# (--lines N, --runs N, --folder DIR).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/tools/install-deps.sh"
bash "$repo/tools/build.sh"
folder="$(mktemp -d /tmp/qz-bench-XXXXXX)"
trap 'rm -rf "$folder"' EXIT
"$repo/build/qz-bench" --folder "$folder" --qz "$repo/build/qz" "$@"
