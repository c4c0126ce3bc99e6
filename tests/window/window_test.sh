#!/bin/bash
# The window mode on a virtual screen: the login page is shown in a window covering the
# screen from its top left corner, the screen shows the page (not a blank window), a click
# on the login button brings the frameset, the exit button ends the program with status 0
# and the database detached (a second start attaches it), and SIGTERM ends it too.
# Usage: window_test.sh BUILD_DIR REPO_DIR
set -uo pipefail
build="$1"
repo="$2"
work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
cleanup() {
  [ -n "${qz_pid:-}" ] && kill "$qz_pid" 2>/dev/null
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$build/qz-mkdb" "$work/qz.fdb" >/dev/null || fail "no delivered database"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 50); do xwininfo -root -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY="$display" "$build/qz" --folder "$work" >"$work/out.txt" 2>&1 &
qz_pid=$!

# The window with the program's title, placed at 0,0 and as large as the screen.
geometry=""
for _ in $(seq 150); do
  geometry="$(xwininfo -display "$display" -name "往来账款管理系统" 2>/dev/null |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{if (w) print x, y, w, h}')"
  [ -n "$geometry" ] && break
  kill -0 "$qz_pid" 2>/dev/null || fail "the program ended: $(cat "$work/out.txt")"
  sleep 0.2
done
[ "$geometry" = "0 0 1024 768" ] || fail "window geometry is '$geometry', not '0 0 1024 768'"

# The login page is drawn: a screenshot of the screen holds many colours (a blank or
# unpainted window holds one or two).
colours=0
for _ in $(seq 60); do
  import -display "$display" -window root "$work/screen.png" 2>/dev/null
  colours="$(identify -format '%k' "$work/screen.png" 2>/dev/null || echo 0)"
  [ "$colours" -gt 200 ] && break
  sleep 0.5
done
[ "$colours" -gt 200 ] || fail "the screen shows $colours colours: the page was not drawn"
[ -n "${QZ_SCREENSHOT:-}" ] && cp "$work/screen.png" "$QZ_SCREENSHOT"

# Logging in with the pre-filled account goes through the bridge of the window's engine:
# the frameset follows, with its dark top bar where the login page is light.
brightness() {
  import -display "$display" -window root "$work/after.png" 2>/dev/null
  convert "$work/after.png" -crop 1x1+60+40 -colorspace Gray -format '%[fx:int(255*u)]' info: 2>/dev/null || echo 255
}
[ "$(brightness)" -gt 150 ] || fail "the login page is not light at the top"
DISPLAY="$display" xdotool mousemove 524 433 click 1
shade=255
for _ in $(seq 60); do
  shade="$(brightness)"
  [ "$shade" -lt 100 ] && break
  sleep 0.5
done
[ "$shade" -lt 100 ] || fail "no frameset after logging in (brightness $shade at the top bar)"
[ -n "${QZ_SCREENSHOT:-}" ] && cp "$work/after.png" "${QZ_SCREENSHOT%.png}-frames.png"

# The exit button of the top bar ends the program: the database is detached, status 0.
DISPLAY="$display" xdotool mousemove 996 30 click 1
for _ in $(seq 100); do kill -0 "$qz_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$qz_pid" 2>/dev/null && fail "the exit button did not end the program"
wait "$qz_pid"
status=$?
qz_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
# The database was detached: another attachment gets it at once.
DISPLAY="$display" "$build/qz" --folder "$work" >"$work/out2.txt" 2>&1 &
qz_pid=$!
sleep 1
kill -0 "$qz_pid" 2>/dev/null || fail "the database stayed locked: $(cat "$work/out2.txt")"
kill -TERM "$qz_pid"
wait "$qz_pid"
status=$?
qz_pid=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
echo "window test passed: geometry $geometry, $colours colours"
