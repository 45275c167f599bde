#!/usr/bin/env bash
# The demo: sets up a fresh Debian machine (tools/setup.sh), builds plectrel and plectrel-sim,
# and runs the driver on keymaps/example.ini while the simulated keyboard plays
# examples/demo.sim: "Hello, world!!!" with a capital through the Shift fallback, a repeat and a
# stretch in mouse mode.
#
# Where /dev/uinput can be written the driver types for real, into the window that has the focus
# (this terminal: the demo reads the line back). Elsewhere it prints its trace (--output trace),
# and then the text those key events type on the US layout (--output text).
#
# The keyboard is played on a pseudo-terminal that the driver opens with --port, and the session
# is recorded with --record; where that does not work the simulator writes a file and the driver
# replays it (--replay). The demo says which way it went.
#
# Options: --replay (skip the pseudo-terminal), --trace (do not type for real), --no-setup.
set -euo pipefail
cd "$(dirname "$0")/.."

use_pty=yes
use_uinput=yes
setup=yes
for arg in "$@"; do
  case "$arg" in
    --replay) use_pty=no ;;
    --trace) use_uinput=no ;;
    --no-setup) setup=no ;;
    *) echo "usage: tools/demo.sh [--replay] [--trace] [--no-setup]" >&2; exit 2 ;;
  esac
done

step() { printf '\n== %s\n' "$*"; }

missing_tools() {
  local tool
  for tool in cmake g++ make; do command -v "$tool" >/dev/null || echo "$tool"; done
}

if [ "$setup" = yes ] && [ -n "$(missing_tools)" ]; then
  step "Setting up: tools/setup.sh installs the packages in tools/apt-packages.txt"
  tools/setup.sh
fi
if [ -n "$(missing_tools)" ]; then
  echo "demo: still missing: $(missing_tools | tr '\n' ' ')(install them with apt-get)" >&2
  exit 1
fi

step "Building plectrel and plectrel-sim in build-demo/"
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release \
  -DPLECTREL_BUILD_TESTS=OFF -DPLECTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target plectrel plectrel-sim >/dev/null
driver=build-demo/src/plectrel
sim=build-demo/src/plectrel-sim
keymap=keymaps/example.ini
script=examples/demo.sim

work=$(mktemp -d)
sim_pid=""
driver_pid=""
cleanup() {
  # Only the two processes this script started, by their ids.
  for pid in $driver_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

output=trace
if [ "$use_uinput" = yes ] && [ -c /dev/uinput ] && [ -w /dev/uinput ]; then output=system; fi

# With --output system the keys arrive in the window that has the focus: this terminal, which
# reads them back as one line (the demo ends with Enter).
read_typed_line() {
  local typed=""
  if [ "$output" = system ] && [ -t 0 ]; then
    read -r -t 20 typed || true
    echo "demo: this terminal received: $typed"
  fi
}

# The driver reading the simulated keyboard on a pseudo-terminal, its session recorded. Fails
# when the driver could not use the port.
play_on_pty() {
  local port="$work/port"
  "$sim" -f "$keymap" --link "$port" --timeout 15 "$script" >/dev/null 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 100); do [ -L "$port" ] && break; sleep 0.1; done
  "$driver" -f "$keymap" --port "$port" --output "$output" --record "$work/session.bin" \
    2>"$work/driver.err" &
  driver_pid=$!
  read_typed_line
  # Wait for the keyboard to finish; a driver that ends first could not use the port.
  while kill -0 "$sim_pid" 2>/dev/null; do
    if ! kill -0 "$driver_pid" 2>/dev/null; then
      wait "$driver_pid" || true
      driver_pid=""
      kill "$sim_pid" 2>/dev/null || true
      wait "$sim_pid" 2>/dev/null || true
      sim_pid=""
      echo "demo: the driver could not read the pseudo-terminal:" >&2
      sed 's/^/  /' "$work/driver.err" >&2
      return 1
    fi
    sleep 0.2
  done
  local sim_status=0
  wait "$sim_pid" || sim_status=$?
  sim_pid=""
  kill -TERM "$driver_pid" 2>/dev/null || true  # the keyboard is gone: stop waiting for it
  wait "$driver_pid" || true
  driver_pid=""
  if [ "$sim_status" -ne 0 ]; then
    sed 's/^/  /' "$work/sim.err" >&2
    return 1
  fi
}

# The simulated keyboard into a file, and the driver replaying it.
play_by_replay() {
  "$sim" -f "$keymap" --out "$work/session.bin" "$script" || return 1
  "$driver" -f "$keymap" --replay "$work/session.bin" --output "$output" &
  driver_pid=$!
  read_typed_line
  local status=0
  wait "$driver_pid" || status=$?
  driver_pid=""
  return "$status"
}

# Plays the demo with the output chosen; says which way it went.
play() {
  local how
  if [ "$output" = system ]; then
    how="typing for real through /dev/uinput"
  else
    how="printing its trace (no usable /dev/uinput here, so nothing is typed for real)"
  fi
  if [ "$use_pty" = yes ]; then
    step "plectrel-sim plays $script on a pseudo-terminal; plectrel reads it with --port, $how"
    if play_on_pty; then
      played="over a pseudo-terminal (plectrel --port), recorded with --record"
      return 0
    fi
    echo "demo: falling back to a replay file" >&2
  fi
  step "plectrel-sim plays $script into a file; plectrel replays it with --replay, $how"
  play_by_replay || return 1
  played="through a replay file (plectrel --replay)"
}

played=""
if ! play; then
  [ "$output" = system ] || exit 1
  echo "demo: typing for real did not work; showing the trace instead" >&2
  output=trace
  play
fi

if [ "$output" = trace ]; then
  step "What those key events type on the US layout (plectrel --replay ... --output text)"
  # Standard output holds the text alone; the start-up line goes to standard error.
  "$driver" -f "$keymap" --replay "$work/session.bin" --output text 2>"$work/text.err"
fi
step "Done: the keyboard was played $played."
