#!/bin/bash
# Installs what is missing, builds and runs every test: the C++ tests, then the browser tests,
# with a private Firebird server for the tests of the program on a server.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/tools/install-deps.sh" --test
bash "$repo/tools/build.sh"

# A private Firebird server on 127.0.0.1 for the tests of the program on a server; stopped
# (and its folder removed) however the tests end.
bash "$repo/tools/fbserver.sh" start
trap 'bash "$repo/tools/fbserver.sh" stop' EXIT
eval "$(bash "$repo/tools/fbserver.sh" env)"

cd "$repo/build"
ctest --output-on-failure -j2

if [ -f "$repo/tests/browser/package.json" ]; then
  cd "$repo/tests/browser"
  npm ci --no-audit --no-fund --loglevel=error
  # One test file at a time (each starts the program and a browser); older node runners
  # have no such option.
  concurrency=""
  node --test-concurrency=1 -e "" >/dev/null 2>&1 && concurrency="--test-concurrency=1"
  QZ_BUILD_DIR="$repo/build" node --test $concurrency .
fi
