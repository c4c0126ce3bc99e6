#!/bin/bash
# Installs what is missing, builds and runs every test: the C++ tests, then the browser tests.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/tools/install-deps.sh" --test
bash "$repo/tools/build.sh"

cd "$repo/build"
ctest --output-on-failure -j2

if [ -f "$repo/tests/browser/package.json" ]; then
  cd "$repo/tests/browser"
  npm ci --no-audit --no-fund --loglevel=error
  QZ_BUILD_DIR="$repo/build" node --test --test-concurrency=1 .
fi
