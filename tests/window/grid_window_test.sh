#!/bin/bash
# Result grids in the window (WebKitGTK): on a ledger of 600 lines in the default period,
# the query shows a paged grid whose header cells stand over the cells of the first row,
# also after scrolling to the end, and the summary's whole grid lines up the same way.
# Positions are read from screenshots (grid_columns.py).
# Usage: grid_window_test.sh BUILD_DIR REPO_DIR
set -uo pipefail
build="$1"
repo="$2"
work="$(mktemp -d)"
# A display number no other X server answers on.
number=$((100 + RANDOM % 100))
while xwininfo -root -display ":${number}" >/dev/null 2>&1; do number=$((100 + RANDOM % 100)); done
display=":${number}"
cleanup() {
  [ -n "${qz_pid:-}" ] && kill "$qz_pid" 2>/dev/null
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A failure shows what the program printed and whether it still runs.
fail() {
  echo "FAIL: $*"
  [ -f "$work/out.txt" ] && sed 's/^/  program: /' "$work/out.txt" | head -20
  [ -n "${qz_pid:-}" ] && ! kill -0 "$qz_pid" 2>/dev/null && echo "  the program has ended"
  [ -n "${QZ_SCREENSHOT:-}" ] && cp "$work/screen.png" "$QZ_SCREENSHOT"
  exit 1
}

# Lines of the period the query pages choose by themselves: this year, the month before.
"$build/qz-mkdb" "$work/qz.fdb" >/dev/null || fail "no delivered database"
year="$(date +%Y)"
month="$(printf %02d $(( $(date +%-m) - 1 )))"
{
  for i in $(seq 0 599); do
    echo "insert into B_CYFKB (DM,LB5,LB6,LB7,LB9,LB8,KM1,KM2,DW1,DW2,HTJE,XZYFK,XZFK,SH,BZ)" \
      "values ('W$i','$year','$month','账套$(( i % 3 + 1 ))','供应商$(( i % 40 ))有限公司'," \
      "'项目$(( i % 7 ))','应付','材料款','分公司','一分公司',$(( 1000 + i )).50,$(( i * 3 )).25,$i.10,'0','行$i');"
  done
  echo "commit;"
} | iconv -f UTF-8 -t GBK >"$work/lines.sql"
isql-fb -q -u SYSDBA "$work/qz.fdb" -i "$work/lines.sql" >/dev/null 2>&1 || fail "lines not inserted"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 50); do xwininfo -root -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY="$display" "$build/qz" --folder "$work" >"$work/out.txt" 2>&1 &
qz_pid=$!

shot() { import -display "$display" -window root "$work/screen.png" 2>/dev/null; }
click() { DISPLAY="$display" xdotool mousemove "$1" "$2" click 1; }
# until TRIES COMMAND...: runs the command every half second until it succeeds.
until_ok() {
  local tries="$1"
  shift
  for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.5; done
  return 1
}
drawn() { shot && [ "$(identify -format '%k' "$work/screen.png")" -gt 200 ]; }
dark_top() {
  shot && [ "$(convert "$work/screen.png" -crop 1x1+60+40 -colorspace Gray -format '%[fx:int(255*u)]' info:)" -lt 100 ]
}
aligned() { shot && python3 "$repo/tests/window/grid_columns.py" "$work/screen.png" 220; }

until_ok 60 drawn || fail "the login page was not drawn"
click 524 433
until_ok 60 dark_top || fail "no frameset after logging in"

# Query (menu entry 付款收款查询, then 查 询): a paged grid of 600 rows.
click 103 351
sleep 2
click 263 285
until_ok 40 aligned || fail "query grid: $(python3 "$repo/tests/window/grid_columns.py" "$work/screen.png" 220)"
# To the last row: a click in the body, then End.
click 600 450
DISPLAY="$display" xdotool key End
sleep 1
until_ok 40 aligned || fail "query grid at its end: $(python3 "$repo/tests/window/grid_columns.py" "$work/screen.png" 220)"

# Summary (menu entry 付款收款汇总, then 查 询): one group, the whole grid.
click 103 392
sleep 2
click 263 317
until_ok 40 aligned || fail "summary grid: $(python3 "$repo/tests/window/grid_columns.py" "$work/screen.png" 220)"
[ -n "${QZ_SCREENSHOT:-}" ] && cp "$work/screen.png" "$QZ_SCREENSHOT"
echo "grid window test passed"
