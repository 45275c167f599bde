#!/usr/bin/env bash
# usage: tools/test.sh [--quick]
# Sets up a fresh machine (tools/setup.sh), builds plectrel and runs every test suite, the
# independent stages side by side on all cores:
#   default   the "ci" preset's build (warnings as errors, the Wine tests required) and every test
#             of it: the Wine tests as soon as their programs are built (ahead of every other
#             stage), then unit, golden replay, pseudo-terminal, simulator, fault, valgrind, VM;
#   sanitize  the same tests under AddressSanitizer and UndefinedBehaviorSanitizer (-O1);
#   fuzz      each fuzz target for 60 s (warnings as errors);
#   release   tools/release.sh, and the Debian package test on the release's own package;
#   fresh     tools/fresh_machine.sh: the demo, the set-up and the build on a minimal Debian root
#             (as root only), so that a missing install step fails here;
#   style     clang-tidy over every source.
# The stages on the longest paths run at a higher priority (docs/DEVELOPING.md, "The test
# command's stages"). Each stage's output goes to build-logs/STAGE.log; a stage that fails shows
# the end of its log. The run ends with each stage's wall and processor time and the load, and
# fails when any stage failed.
#
# --quick, while developing: the default preset's build and its unit (golden replays among them)
# and pseudo-terminal tests, in a minute or two.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=build-logs

quick=no
for arg in "$@"; do
  case "$arg" in
    --quick) quick=yes ;;
    *) echo "usage: tools/test.sh [--quick]" >&2; exit 2 ;;
  esac
done

rm -rf "$logs"
mkdir -p "$logs"
started=$(date +%s)

# timed NAME COMMAND...: runs the command, its output to build-logs/NAME.log, and notes its time
# and result in build-logs/times.
timed() {
  local name=$1 begin status=0 cpu TIMEFORMAT='%U %S'
  shift
  begin=$(date +%s)
  # The processor time (user and system, of every process the command waited for) next to
  # the wall time: what a stage costs the machine, not only how long it took.
  { time "$@" >>"$logs/$name.log" 2>&1; } 2>"$logs/$name.cpu" || status=$?
  cpu=$(awk '{ cpu = $1 + $2 } END { printf "%d", cpu }' "$logs/$name.cpu")
  rm -f "$logs/$name.cpu"
  local result=passed
  [ "$status" -eq 0 ] || result="FAILED (status $status)"
  echo "$name $(($(date +%s) - begin)) $cpu $result" >>"$logs/times"
  echo "== $name: $result in $(($(date +%s) - begin)) s"
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$logs/$name.log" | sed "s/^/$name| /"
  fi
  return "$status"
}

# The end of every ctest run (its summary line) and the table of times.
report() {
  local log
  for log in "$logs"/*tests.log; do
    [ -f "$log" ] || continue
    echo "== $(basename "$log" .log):"
    grep -E '^[0-9]+% tests passed|^The following tests|^[[:space:]]+[0-9]+ - |^Total Test time' "$log" ||
      tail -n 5 "$log"
  done
  echo "== stage times (s), load average now $(cut -d' ' -f1-3 /proc/loadavg)"
  [ -s "$logs/load" ] && awk '{ sum += $1; busy += $2; if ($1 > peak) peak = $1 }
    END { printf "  load average during the run: mean %.1f, peak %.1f (%d cores, %.0f%% busy)\n",
      sum / NR, peak, cores, busy / NR }' cores="$jobs" "$logs/load"
  [ -f "$logs/times" ] && awk 'BEGIN { printf "  %-18s %5s %6s\n", "stage", "wall", "cpu" }
    { name = $1; secs = $2; cpu = $3; $1 = $2 = $3 = ""; printf "  %-18s %5d %6d %s\n", name, secs, cpu, $0 }' "$logs/times"
  echo "  total              $(printf '%5d' $(($(date +%s) - started)))"
  # The tests of every ctest run, in one line.
  cat "$logs"/*tests.log 2>/dev/null |
    sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' |
    awk '{ failed += $1; total += $2 } END { printf "tests: %d passed, %d failed\n", total - failed, failed }'
}

timed setup tools/setup.sh

if [ "$quick" = yes ]; then
  status=0
  timed configure cmake --preset default &&
    timed build cmake --build --preset default -j "$jobs" &&
    timed quick-tests ctest --preset default -L '^(unit|pty)$' -j "$jobs" --timeout 300 || status=1
  report
  exit "$status"
fi

# The package under test is the release's, built once; its test runs after the release.
version=$(sed -n 's/^project(plectrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$PWD/dist/plectrel_${version}_$(dpkg --print-architecture).deb
debian_test='^debian_package_in_throwaway_root$'

timed configure-ci cmake --preset ci

# Priorities: the stages on the run's longest paths get the processors first, the others take
# what is left. Wine gives a low-level hook a fixed 2 s and then passes the event on without
# it, so beside busy stages of their own priority the Wine tests would miss events the driver
# did send: they come first (-15). The fresh root, the run's longest stage, next (-10): mostly
# one process (debootstrap, dpkg) that must not wait, and two builds. Then the Wine tests'
# programs (-5), then the ordinary build, the release (its package test waits for it) and the
# tests (0), the sanitizer tree and fuzzing (5), and clang-tidy, which nothing waits for (10).
# Levels below 0 need root; other users run those stages at 0.
niced() {
  local level=$1
  shift
  [ "$(id -u)" -eq 0 ] || [ "$level" -ge 0 ] || level=0
  nice -n "$level" "$@"
}
# The Wine tests' programs first (the Windows cross build, its release, the test driver), and
# the Wine tests as soon as they are built, while the rest of the tree builds and is tested.
default_stage() {
  local status=0 wine
  timed wine-build niced -5 cmake --build --preset ci -j "$jobs" \
    --target plectrel_wine_programs plectrel_windows_release || return 1
  wine_stage &
  wine=$!
  timed default-build niced 0 cmake --build --preset ci -j "$jobs" &&
    timed default-tests niced 0 ctest --preset ci -j "$jobs" --timeout 900 -E "$debian_test" -LE '^wine$' ||
    status=1
  wait "$wine" || status=1
  return "$status"
}
# The long end-to-end test (one Wine prefix, its cases one after another) beside the release's
# tests (the installer in a prefix of its own, the resources).
wine_stage() {
  local status=0 end_to_end
  timed wine-tests niced -15 ctest --preset ci --timeout 900 -L '^wine$' -R '^wine_end_to_end$' &
  end_to_end=$!
  timed wine-release-tests niced -15 ctest --preset ci -j "$jobs" --timeout 900 -L '^wine$' \
    -E '^wine_end_to_end$' || status=1
  wait "$end_to_end" || status=1
  return "$status"
}
sanitize_stage() {
  timed sanitize-configure cmake --preset ci-sanitize &&
    timed sanitize-build niced 5 cmake --build --preset ci-sanitize -j "$jobs" &&
    timed sanitize-tests niced 0 ctest --preset ci-sanitize -j "$jobs" --timeout 900
}
fuzz_stage() {
  timed fuzz niced 5 env PLECTREL_WERROR=ON fuzz/run.sh 60
}
# The release as CI builds it: a change that passed the tests cannot break it unnoticed. The
# tree is clean here (the builds above stay in ignored folders); dist/ is ignored as well.
release_stage() {
  timed release niced 0 env PLECTREL_WERROR=ON tools/release.sh &&
    timed debian-tests niced 0 env PLECTREL_DEB="$deb" ctest --preset ci --timeout 1800 -R "$debian_test"
}
fresh_stage() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "== fresh: skipped (debootstrap and chroot need root)"
    return 0
  fi
  timed fresh niced -10 tools/fresh_machine.sh
}
style_stage() {
  timed style-tidy niced 10 tools/check_tidy.sh build-ci
}

# The machine's load and how busy its processors were, every 10 s, for the report.
sample_load() {
  local previous now
  previous=$(head -n 1 /proc/stat)
  while sleep 10; do
    now=$(head -n 1 /proc/stat)
    # cpu user nice system idle iowait irq softirq steal: the share not idle nor waiting.
    awk -v load="$(cut -d' ' -f1 /proc/loadavg)" -v a="$previous" -v b="$now" 'BEGIN {
      split(a, x); split(b, y); for (i = 2; i <= 9; i++) total += y[i] - x[i]
      idle = y[5] - x[5] + y[6] - x[6]
      printf "%s %.0f\n", load, (total > 0 ? 100 * (total - idle) / total : 0) }' >>"$logs/load"
    previous=$now
  done
}
sample_load &
sampler=$!
# The longest stage first.
fresh_stage &
pids=($!)
for stage in default sanitize release fuzz style; do
  "${stage}_stage" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
kill "$sampler" 2>/dev/null || true
report
[ "$status" -eq 0 ] || echo "== FAILED: the stages marked FAILED above (their logs in $logs/)"
exit "$status"
