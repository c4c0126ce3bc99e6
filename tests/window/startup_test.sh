#!/bin/bash
# Start-up refusals: without a display the window names serve mode (status 2); a database
# that is missing, not a database, or held by another qz is named with its reason and the
# program ends with status 1 before serving anything.
# Usage: startup_test.sh BUILD_DIR
set -uo pipefail
build="$1"
work="$(mktemp -d)"
held=""
cleanup() {
  [ -n "$held" ] && kill "$held" 2>/dev/null && wait "$held" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/expect_exit.sh"

mkdir -p "$work/empty" "$work/junk" "$work/good"
"$build/qz-mkdb" "$work/good/qz.fdb" >/dev/null || fail "no delivered database"
head -c 65536 /dev/urandom >"$work/junk/qz.fdb"

expect 2 "--serve" env -u DISPLAY -u WAYLAND_DISPLAY "$build/qz" --folder "$work/good"
expect 1 "$work/empty/qz.fdb" "$build/qz" --serve --folder "$work/empty"
expect 1 "not a Firebird database" "$build/qz" --serve --folder "$work/junk"

# A second qz on a folder that one is serving is refused; the first one keeps serving.
"$build/qz" --serve --folder "$work/good" >"$work/url.txt" 2>/dev/null &
held=$!
for _ in $(seq 50); do [ -s "$work/url.txt" ] && break; sleep 0.1; done
[ -s "$work/url.txt" ] || fail "the first qz printed no URL"
expect 1 "in use by another program" "$build/qz" --serve --folder "$work/good"
kill -0 "$held" 2>/dev/null || fail "the first qz ended"
kill -TERM "$held"
wait "$held" || fail "the first qz ended with status $?"
held=""
echo "start-up test passed"
