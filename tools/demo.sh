#!/usr/bin/env bash
# The demo: installs what building it needs on a fresh Debian machine (the packages it lacks of
# those tools/apt-packages.txt lists for the build), builds plectrel and plectrel-sim,
# and runs the driver on keymaps/example.ini while the simulated keyboard plays
# examples/demo.sim: "Hello, world!!!" with a capital through the Shift fallback, a repeat and a
# stretch in mouse mode.
#
# Where /dev/uinput can be written the driver types for real, into the window that has the focus
# (this terminal: the demo reads the line back). Elsewhere it writes its trace (--output trace)
# to a file. Either way it keeps the paper tape (--tape), which the demo shows first: each chord
# in the keymap's notation and what it typed; then the text typed (what this terminal received,
# or what the trace's key events type on the US layout, --output text); then three next steps,
# with the paths of this build.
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

# What building the driver and the simulator needs, all of them in tools/apt-packages.txt (the
# test suite's extra packages are tools/setup.sh's business).
build_packages=(cmake g++ make pkg-config libevdev-dev libxkbcommon-dev xkb-data)

# The build packages that are not installed. Asked of dpkg where there is one; elsewhere only the
# tools can be looked for.
missing_packages() {
  local package
  for package in "${build_packages[@]}"; do
    if command -v dpkg-query >/dev/null; then
      [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
        echo "$package"
    else
      case "$package" in
        cmake | g++ | make | pkg-config) command -v "$package" >/dev/null || echo "$package" ;;
      esac
    fi
  done
}

install_packages() {
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "demo: not root and no sudo: install $* with apt-get" >&2
      exit 1
    fi
    sudo=sudo
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "$@"
}

step "Checking the packages the build needs: ${build_packages[*]}"
missing=$(missing_packages | tr '\n' ' ')
if [ -n "$missing" ]; then
  if [ "$setup" = no ]; then
    echo "demo: missing: ${missing}(install them with apt-get, or run without --no-setup)" >&2
    exit 1
  fi
  step "Installing what is missing with apt-get: $missing"
  # shellcheck disable=SC2086
  install_packages $missing
  missing=$(missing_packages | tr '\n' ' ')
  if [ -n "$missing" ]; then
    echo "demo: still missing after apt-get: $missing" >&2
    exit 1
  fi
else
  echo "demo: all of them are installed"
fi

# DEMO_BUILD_DIR and DEMO_JOBS let its test build elsewhere, with fewer jobs.
build=${DEMO_BUILD_DIR:-build-demo}
step "Building plectrel and plectrel-sim in $build/"
# The compiler's output goes to a log, shown when the build fails.
mkdir -p "$build"
build_log=$build/demo-build.log
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPLECTREL_BUILD_TESTS=OFF -DPLECTREL_BUILD_BENCHMARKS=OFF &&
  cmake --build "$build" -j "${DEMO_JOBS:-$(nproc)}" --target plectrel plectrel-sim; } \
  >"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  echo "demo: the build failed (all of it in $build_log)" >&2
  exit 1
fi
driver=$build/src/plectrel
sim=$build/src/plectrel-sim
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
    typed_back=$typed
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
    --tape "$work/tape.txt" >"$work/driver.out" 2>"$work/driver.err" &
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
  "$driver" -f "$keymap" --replay "$work/session.bin" --output "$output" \
    --tape "$work/tape.txt" >"$work/driver.out" &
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
    how="writing its trace (no usable /dev/uinput here, so nothing is typed for real)"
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
typed_back=""
if ! play; then
  [ "$output" = system ] || exit 1
  echo "demo: typing for real did not work; showing the trace instead" >&2
  output=trace
  play
fi

step "Done: the keyboard was played $played."

# First what the hand did: the paper tape, a line per chord as it was typed.
step "The paper tape (plectrel --tape FILE): each chord in the keymap's notation, and what it typed"
cat "$work/tape.txt"

# Then the text typed: what this terminal received, or what the trace's key events type.
if [ "$output" = trace ]; then
  step "What the key events type on the US layout (plectrel --replay ... --output text)"
  # Standard output holds the text alone; the start-up line goes to standard error.
  "$driver" -f "$keymap" --replay "$work/session.bin" --output text 2>"$work/text.err"
elif [ -n "$typed_back" ]; then
  step "What this terminal received"
  echo "$typed_back"
fi

# And where to go from here, with this build's programs and the demo's keymap.
step "Next steps"
cat <<STEPS
From $PWD:
1. Look up the chord of a character or key:
  $driver -f $keymap --which 'Hi!{ENTER}'
2. Print the chord chart (SVG, one A4 page per layer, then an index):
  $driver -f $keymap --chart chart.svg
3. Practise with the trainer, the simulator playing the keyboard (with the keyboard itself,
   leave out --replay):
  printf 'type "etao"\\n' | $sim -f $keymap --out practice.bin --fast -
  $driver -f $keymap --train --replay practice.bin
STEPS
