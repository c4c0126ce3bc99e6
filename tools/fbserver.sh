#!/bin/bash
# A private Firebird 3 server for the multi-user tests: its own folder under the temporary
# directory, its own port on 127.0.0.1, its own SYSDBA password. No system service is touched.
#
#   tools/fbserver.sh start   start the server (nothing happens when it already runs)
#   tools/fbserver.sh stop    stop it and remove its folder
#   tools/fbserver.sh env     print export lines: QZ_TEST_SERVER (127.0.0.1/PORT),
#                             QZ_TEST_SERVER_USER, QZ_TEST_SERVER_PASSWORD and
#                             QZ_TEST_SERVER_DIR (the server-side folder for databases)
#
# The engine comes from firebird3.0-server-core; the network listener (the `firebird`
# program of firebird3.0-server) is taken from the installed package when there is one,
# otherwise unpacked from the downloaded package into a cache folder, never installed.
# QZ_FBSERVER_HOME chooses the server's folder (default: one per source tree).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
engine_root=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$engine_root" ] || engine_root="$(dirname "$(find /usr/lib -name libEngine12.so -path '*3.0*' | head -1)")/.."
temp_base="$(dirname "$(mktemp -u)")"
home="${QZ_FBSERVER_HOME:-$temp_base/qz-fbserver-$(id -u)-$(printf '%s' "$repo" | md5sum | cut -c1-8)}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/qz/firebird3.0-server"

die() { echo "fbserver: $*" >&2; exit 1; }

server_program() {
  if [ -x /usr/sbin/firebird ]; then echo /usr/sbin/firebird; return; fi
  if [ ! -x "$cache/usr/sbin/firebird" ]; then
    local download
    download="$(mktemp -d)"
    # Without package lists (a fresh system) the lists are fetched once.
    (cd "$download" && { apt-get download -q firebird3.0-server >/dev/null 2>&1 ||
      { apt-get update -q >/dev/null && apt-get download -q firebird3.0-server >/dev/null 2>&1; }; }) ||
      die "cannot download the package firebird3.0-server"
    # Unpacked aside and moved in whole: another tree may be unpacking it at the same time.
    dpkg-deb -x "$download"/firebird3.0-server_*.deb "$download/tree"
    mkdir -p "$(dirname "$cache")"
    [ -x "$cache/usr/sbin/firebird" ] || mv -T "$download/tree" "$cache" 2>/dev/null || true
    rm -rf "$download"
    [ -x "$cache/usr/sbin/firebird" ] || die "cannot unpack firebird3.0-server into $cache"
  fi
  echo "$cache/usr/sbin/firebird"
}

security_script() {
  local script=/usr/share/firebird/3.0/security.sql
  [ -f "$script" ] || script="$cache/usr/share/firebird/3.0/security.sql"
  [ -f "$script" ] || { server_program >/dev/null; }
  [ -f "$script" ] || die "no security.sql of firebird3.0-server"
  echo "$script"
}

# The recorded process is alive and still our server (its number may have been reused).
running() {
  [ -f "$home/pid" ] && [ -f "$home/program" ] || return 1
  [ "$(readlink -f "/proc/$(cat "$home/pid")/exe" 2>/dev/null)" = "$(readlink -f "$(cat "$home/program")")" ]
}

free_port() {
  local port
  for port in $(shuf -i 20000-39999 -n 50); do
    ss -Htln "sport = :$port" 2>/dev/null | grep -q . || { echo "$port"; return; }
  done
  die "no free port found"
}

# The engine's environment of the private server: configuration, security database,
# lock files and temporary files all in its own folder.
engine_env() {
  export FIREBIRD="$home" FIREBIRD_LOCK="$home/lock" FIREBIRD_TMP="$home/tmp"
}

prepare_folder() {
  rm -rf "$home"
  mkdir -p "$home/lock" "$home/tmp" "$home/data"
  local entry
  for entry in plugins intl firebird.msg plugins.conf UDF; do
    [ -e "$engine_root/$entry" ] && ln -s "$engine_root/$entry" "$home/$entry"
  done
  cat >"$home/firebird.conf" <<EOF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $home/security3.fdb
UdfAccess = None
ServerMode = Super
EOF
  od -An -N9 -tx1 /dev/urandom | tr -d ' \n' >"$home/password"
  echo "$1" >"$home/port"
}

create_security_database() {
  local script
  script="$(security_script)"
  (
    engine_env
    isql-fb -q -user SYSDBA >"$home/security.out" 2>&1 <<EOF
create database '$home/security3.fdb';
input '$script';
create or alter user SYSDBA password '$(cat "$home/password")' using plugin Srp;
commit;
EOF
  ) || { cat "$home/security.out" >&2; die "cannot create the security database"; }
}

wait_for_port() {
  local port="$1" i
  for i in $(seq 100); do
    ss -Htln "sport = :$port" 2>/dev/null | grep -q . && return 0
    running || break
    sleep 0.1
  done
  cat "$home/server.out" >&2 2>/dev/null || true
  die "the server did not start listening on 127.0.0.1:$port"
}

start() {
  if running; then return 0; fi
  local program port
  program="$(server_program)"
  port="$(free_port)"
  prepare_folder "$port"
  create_security_database
  (
    engine_env
    cd "$home"
    setsid "$program" >"$home/server.out" 2>&1 </dev/null &
    echo $! >"$home/pid"
    echo "$program" >"$home/program"
  )
  wait_for_port "$port"
  echo "fbserver: listening on 127.0.0.1/$port, databases in $home/data" >&2
}

stop() {
  if running; then
    local pid i
    pid="$(cat "$home/pid")"
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}

print_env() {
  running || die "no server is running (tools/fbserver.sh start)"
  echo "export QZ_TEST_SERVER=127.0.0.1/$(cat "$home/port")"
  echo "export QZ_TEST_SERVER_USER=SYSDBA"
  echo "export QZ_TEST_SERVER_PASSWORD=$(cat "$home/password")"
  echo "export QZ_TEST_SERVER_DIR=$home/data"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) print_env ;;
  *) echo "usage: tools/fbserver.sh start|stop|env" >&2; exit 2 ;;
esac
