#!/usr/bin/env bash
# The latency tool's options: a typo ends it before anything is measured (status 2, the option
# named), instead of a run of minutes that silently left the option out.
#
# usage: options_test.sh PLECTREL_LATENCY
set -uo pipefail
tool=$1
failures=0
expect() {  # expect STATUS MESSAGE ARGS...
  local want=$1 message=$2
  shift 2
  local err status
  err=$(timeout 10 "$tool" "$@" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$message" <<<"$err"; then
    echo "FAIL: $* gave status $status and \"$err\", wanted $want and \"$message\""
    failures=$((failures + 1))
  fi
}
expect 2 "unknown option --chord" --chord 5
expect 2 "unknown option --help-me" --help-me
expect 2 "bad value for --chords: \"5x\"" --chords 5x
expect 2 "bad value for --chords: \"0\"" --chords 0
expect 2 "bad value for --only: \"latencies\"" --only latencies
expect 2 "bad value for --burst: \"on\"" --burst on
expect 2 "bad value for --cpus: \"3\"" --cpus 3
expect 2 "bad value for --cpus: \"3,4,5\"" --cpus 3,4,5
expect 2 "--timeout wants a value" --chords 5 --timeout
out=$("$tool" --help) && grep -q "^usage: plectrel_latency" <<<"$out" ||
  { echo "FAIL: --help does not print the usage"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo passed
