#!/bin/bash
# Installs what is missing, builds, generates a large ledger and measures the program's
# routes against the engine's own time for the same work. Extra arguments go to qz-bench
# (--lines N, --runs N, --only NAME, ...). With --server, a private Firebird server is
# started on this machine and a line save there is timed beside the embedded one, then 8
# clients add and query for a minute (--clients N, --load-seconds N). With --pages, the
# same ledger is then opened by the program in serve mode and the pages are timed end to
# end in headless Chromium.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
pages=0
server=0
args=()
for a in "$@"; do
  if [ "$a" = "--pages" ]; then pages=1; else args+=("$a"); fi
  [ "$a" = "--server" ] && server=1
done
bash "$repo/tools/install-deps.sh"
bash "$repo/tools/build.sh"
folder="$(mktemp -d /tmp/qz-bench-XXXXXX)"
qz_pid=""
cleanup() {
  [ -n "$qz_pid" ] && kill "$qz_pid" 2>/dev/null && wait "$qz_pid" 2>/dev/null
  [ "$server" = 1 ] && bash "$repo/tools/fbserver.sh" stop
  rm -rf "$folder"
}
trap cleanup EXIT
if [ "$server" = 1 ]; then
  # A private Firebird server on 127.0.0.1 of this machine (tools/fbserver.sh).
  bash "$repo/tools/fbserver.sh" start
  eval "$(bash "$repo/tools/fbserver.sh" env)"
fi
"$repo/build/qz-bench" --folder "$folder" --qz "$repo/build/qz" "${args[@]}"
[ "$pages" = 1 ] || exit 0

[ -d "$repo/tests/browser/node_modules/playwright-core" ] || (cd "$repo/tests/browser" && npm ci --silent)
cp -n "$repo"/program/*.htm "$repo"/program/*.xls "$folder"/ 2>/dev/null || true
QZ_SPREADSHEET=true "$repo/build/qz" --serve --port 0 --folder "$folder" \
  >"$folder/serve.txt" 2>"$folder/serve-errors.txt" &  # nothing is opened while timing
qz_pid=$!
for _ in $(seq 100); do [ -s "$folder/serve.txt" ] && break; sleep 0.1; done
echo
NODE_PATH="$repo/tests/browser/node_modules" node "$repo/tools/bench/pages.js" "$(head -1 "$folder/serve.txt")" "$qz_pid"
