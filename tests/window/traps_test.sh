#!/bin/bash
# A bookkeeper's traps in the window, driven with the keyboard and mouse on a virtual screen:
# - a bad amount and a bad date each give one message (the red title bar of the page's
#   message box), which Enter or Esc closes for good, and the user goes on typing in the
#   field: a second bad text shows the message again, a good one passes;
# - a page's confirmation is the program's own dialog (the program's title, no address);
# - the password page lists no password: changing one leaves the user list as it was
#   (a list that showed passwords would grow with a longer one).
# Usage: traps_test.sh BUILD_DIR
set -uo pipefail
build="$1"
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
fail() {
  [ -n "${QZ_SCREENSHOT:-}" ] && import -display "$display" -window root "$QZ_SCREENSHOT" 2>/dev/null
  echo "FAIL: $*"
  exit 1
}
export DISPLAY="$display"

shot() { import -window root "$work/screen.png" 2>/dev/null; }
# Pixels of exactly one colour on the screen.
pixels_of() {
  shot
  convert "$work/screen.png" -fill black +opaque "$1" -fill white -opaque "$1" \
    -format '%[fx:int(mean*w*h)]' info: 2>/dev/null || echo 0
}
error_box() { pixels_of '#CC0000'; }
notice_box() { pixels_of '#4fbfa7'; }
# Waits until `test` holds for the screen; false when it never does.
wait_for() {
  for _ in $(seq 40); do
    eval "$1" && return 0
    sleep 0.25
  done
  return 1
}
box_shown() { wait_for '[ "$(error_box)" -gt 2000 ]'; }
box_gone() { wait_for '[ "$(error_box)" -eq 0 ]'; }
# A closed box stays closed: no message comes back while the user does nothing.
stays_closed() {
  for _ in $(seq 6); do
    [ "$(error_box)" -eq 0 ] || return 1
    sleep 0.25
  done
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
# Typed keys reach the page a little later than xdotool returns.
typing() { xdotool type --delay 40 "$1"; sleep 0.5; }
press() { xdotool key "$1"; sleep 0.3; }
crop() { shot; convert "$work/screen.png" -crop "$1" +repage "$2"; }

"$build/qz-mkdb" "$work/qz.fdb" >/dev/null || fail "no delivered database"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
QZ_LOG_DIR="$work/log" QZ_SPREADSHEET=/bin/true "$build/qz" --folder "$work" >"$work/out.txt" 2>&1 &
qz_pid=$!

window=""
for _ in $(seq 150); do
  window="$(xdotool search --name '往来账款管理系统' 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  kill -0 "$qz_pid" 2>/dev/null || fail "the program ended: $(cat "$work/out.txt")"
  sleep 0.2
done
[ -n "$window" ] || fail "no window"
# No window manager on the virtual screen: the keyboard goes to the window explicitly.
xdotool windowfocus "$window"
wait_for 'shot; [ "$(identify -format %k "$work/screen.png" 2>/dev/null || echo 0)" -gt 200 ]' ||
  fail "the login page was not drawn"
sleep 1
click 524 433  # log in as the pre-filled user qz
wait_for 'shot; [ "$(convert "$work/screen.png" -crop 1x1+60+40 -colorspace Gray -format "%[fx:int(255*u)]" info:)" -lt 100 ]' ||
  fail "no frameset after logging in"

# The payables entry page; 合同金额, 付款日期 and 备注 by their places on the page.
click 100 146
sleep 2
amount="400 434"
date="614 518"
note="900 518"

click $amount
typing "12a"
click $note
box_shown || fail "a bad amount gave no message"
press Return
box_gone || fail "Enter did not close the message"
stays_closed || fail "the amount's message came back after Enter"
# Focus is back in the field with its text selected: typing replaces it.
typing "x"
press Tab
box_shown || fail "typing after the message did not reach the amount field"
press Escape
box_gone || fail "Esc did not close the message"
stays_closed || fail "the amount's message came back after Esc"
typing "1200"
click $note
stays_closed || fail "a good amount typed after the message was refused"

click $date
typing "2026-13-01"
click $note
box_shown || fail "a bad date gave no message"
press Return
box_gone || fail "Enter did not close the date's message"
stays_closed || fail "the date's message came back"
typing "2026-12-01"
click $note
stays_closed || fail "a good date typed after the message was refused"

# A confirmation (恢复 of the unit tree page) is the program's own dialog.
click 100 474
sleep 1.5
click 827 170
sleep 1.5
click 752 214
dialog=""
wait_for 'dialog="$(xwininfo -root -tree | grep "\"往来账款管理系统\"" | grep -v " 1024x768+")"; [ -n "$dialog" ]' ||
  fail "no dialog with the program's title: $(xwininfo -root -tree | grep '"' | grep -v 'has no name')"
xwininfo -root -tree | grep -q -e 'JavaScript' -e '127\.0\.0\.1' && fail "a dialog shows the page's address"
press Escape
wait_for '[ "$(xwininfo -root -tree | grep -c "\"往来账款管理系统\"")" -eq 1 ]' || fail "Esc did not close the dialog"

# The password page: qz changes its own password to a long one; the user list stays as it was.
click 100 556
sleep 1.5
crop 300x30+320+178 "$work/users-before.png"
click 415 224
typing "qz"
click 415 254
typing "WWWWWWWWWWWWWWWWWWWW"
click 415 284
typing "WWWWWWWWWWWWWWWWWWWW"
click 362 316
wait_for '[ "$(notice_box)" -gt 2000 ]' || fail "changing the own password gave no notice"
press Return
wait_for '[ "$(notice_box)" -eq 0 ]' || fail "Enter did not close the notice"
crop 300x30+320+178 "$work/users-after.png"
difference="$(compare -metric AE "$work/users-before.png" "$work/users-after.png" null: 2>&1)"
[ "$difference" = "0" ] || fail "the user list changed with the password ($difference pixels)"

kill -TERM "$qz_pid"
wait "$qz_pid"
qz_pid=""
echo "window traps test passed"
