#!/bin/bash
# The program on a Firebird server (QZ_TEST_SERVER, from tools/fbserver.sh env): qz-mkdb
# creates the delivered database there, qz.conf of the program folder points the program at
# it and the login page is served; a server that does not answer and a wrong password are
# each named at start-up with status 1. Skipped (status 77) without a test server.
# Usage: server_startup_test.sh BUILD_DIR
set -uo pipefail
build="$1"
if [ -z "${QZ_TEST_SERVER:-}" ]; then
  echo "skipped: QZ_TEST_SERVER is not set (tools/fbserver.sh start; eval \"\$(tools/fbserver.sh env)\")"
  exit 77
fi
work="$(mktemp -d)"
database="$QZ_TEST_SERVER_DIR/startup-$$.fdb"
served=""
cleanup() {
  [ -n "$served" ] && kill "$served" 2>/dev/null && wait "$served" 2>/dev/null
  echo "drop database;" | isql-fb -q -user "$QZ_TEST_SERVER_USER" -password "$QZ_TEST_SERVER_PASSWORD" \
    "$QZ_TEST_SERVER:$database" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
EXPECT_SECONDS=60  # a server that does not answer takes its time
. "$(dirname "$0")/expect_exit.sh"

unset QZ_DATABASE QZ_DB_USER QZ_DB_PASSWORD
"$build/qz-mkdb" --user "$QZ_TEST_SERVER_USER" --password "$QZ_TEST_SERVER_PASSWORD" \
  "$QZ_TEST_SERVER:$database" >/dev/null || fail "qz-mkdb did not create the database on the server"
# A second one on the same path is refused by the server.
expect 1 "cannot create" "$build/qz-mkdb" --user "$QZ_TEST_SERVER_USER" \
  --password "$QZ_TEST_SERVER_PASSWORD" "$QZ_TEST_SERVER:$database"

mkdir -p "$work/desk"
cat >"$work/desk/qz.conf" <<CONF
# the office server
database = $QZ_TEST_SERVER:$database
user = $QZ_TEST_SERVER_USER
password = $QZ_TEST_SERVER_PASSWORD
CONF

# Nothing listens on port 1 of the loopback: the server cannot be reached.
expect 1 "无法连接数据库服务器 127.0.0.1/1：" env QZ_DATABASE="127.0.0.1/1:$database" \
  "$build/qz" --serve --folder "$work/desk"
expect 1 "数据库服务器拒绝登录（用户名或密码错误）：$QZ_TEST_SERVER" env QZ_DB_PASSWORD=wrong \
  "$build/qz" --serve --folder "$work/desk"
expect 1 "qz.conf line 5" bash -c "echo 'host = x' >>'$work/desk/qz.conf'; '$build/qz' --serve --folder '$work/desk'"
sed -i '$d' "$work/desk/qz.conf"

# With the right settings the program serves its login page from the server's database.
"$build/qz" --serve --folder "$work/desk" >"$work/url.txt" 2>"$work/err.txt" &
served=$!
for _ in $(seq 100); do [ -s "$work/url.txt" ] && break; sleep 0.1; done
[ -s "$work/url.txt" ] || fail "qz printed no URL: $(cat "$work/err.txt")"
url="$(head -1 "$work/url.txt")"
python3 -c "import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=30).read()" "$url" || fail "the login page was not served"
[ -e "$work/desk/qz.fdb" ] && fail "an embedded qz.fdb appeared in the program folder"
kill -TERM "$served"
wait "$served" || fail "qz ended with status $?"
served=""
echo "server start-up test passed"
