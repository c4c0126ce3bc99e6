#!/bin/bash
# Installs what is missing, builds and runs every test: the checks of the sources, the C++
# tests (with a private Firebird server for the tests of the program on a server), the C++
# tests again under the sanitizers, then the page scripts' lint and the browser tests.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/tools/install-deps.sh" --test

# Checks of the sources: includes point down the layers; the format is .clang-format's.
bash "$repo/tools/check_layers.sh"
bash "$repo/tools/check_format.sh"

bash "$repo/tools/build.sh"

# A private Firebird server on 127.0.0.1 for the tests of the program on a server; stopped
# (and its folder removed) however the tests end.
bash "$repo/tools/fbserver.sh" start
trap 'bash "$repo/tools/fbserver.sh" stop' EXIT
eval "$(bash "$repo/tools/fbserver.sh" env)"

cd "$repo/build"
ctest --output-on-failure -j2

# The C++ tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
bash "$repo/tools/sanitize_test.sh"

if [ -f "$repo/tests/browser/package.json" ]; then
  cd "$repo/tests/browser"
  npm ci --no-audit --no-fund --loglevel=error
  # Lint of the page scripts with the ESLint installed here (eslint.config.js).
  (cd "$repo" && tests/browser/node_modules/.bin/eslint res app)
  # One test file at a time (each starts the program and a browser); older node runners
  # have no such option.
  concurrency=""
  node --test-concurrency=1 -e "" >/dev/null 2>&1 && concurrency="--test-concurrency=1"
  QZ_BUILD_DIR="$repo/build" node --test $concurrency .
fi
