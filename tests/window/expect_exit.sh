# Shared by the start-up tests (sourced): fail, and expect STATUS TEXT COMMAND... — the
# command ends with STATUS and its output holds TEXT, within EXPECT_SECONDS (default 30).
fail() { echo "FAIL: $*"; exit 1; }

expect() {
  local status="$1" text="$2"
  shift 2
  local out
  out="$(timeout "${EXPECT_SECONDS:-30}" "$@" 2>&1 </dev/null)"
  local got=$?
  [ "$got" -eq "$status" ] || fail "'$*' ended with $got, not $status: $out"
  [[ "$out" == *"$text"* ]] || fail "'$*' did not say '$text': $out"
}
