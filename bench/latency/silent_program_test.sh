#!/usr/bin/env bash
# The latency tool against a driver that never answers: it must say which program did not
# answer and what it was waiting for, end every program it started, and fail.
#
# usage: silent_program_test.sh PLECTREL_LATENCY WORKDIR
set -euo pipefail
tool=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
# Takes the driver's place: notes its pid, then stays silent.
cat >"$work/silent-driver" <<SCRIPT
#!/bin/sh
echo \$\$ >"$work/driver.pid"
exec sleep 300
SCRIPT
chmod +x "$work/silent-driver"

status=0
"$tool" --plectrel "$work/silent-driver" --timeout 1 --chords 5 >"$work/out" 2>"$work/err" || status=$?
cat "$work/err"
fail() { echo "FAIL: $*"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
driver=$(cat "$work/driver.pid")
grep -q "the driver (pid $driver) did not answer within 1 s: waiting for \"chord 0x0004\"" "$work/err" ||
  fail "the message does not name the driver and what was awaited"
for name in "driver $work/silent-driver" "minimal reader" "polling reader"; do
  grep -q "ended the $name (pid [0-9]*)" "$work/err" || fail "the $name is not said to be ended"
done
for pid in $(grep -o "(pid [0-9]*)" "$work/err" | grep -o "[0-9]*" | sort -u); do
  ! kill -0 "$pid" 2>/dev/null || fail "process $pid is still running"
done
echo passed
