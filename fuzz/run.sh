#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs every target for SECONDS (default 60), all at once. New inputs go to a working corpus
# in the build folder; the committed corpus in fuzz/corpus/ is only read. A crash, sanitizer
# report, broken invariant, leak or hang leaves its input in the build folder's artifacts and
# makes the script exit non-zero.
#
#   fuzz/run.sh [SECONDS]      environment: FUZZ_BUILD_DIR (default build-fuzz in the repo),
#                              FUZZ_WORKERS per target (default 1)
set -euo pipefail

seconds="${1:-60}"
workers="${FUZZ_WORKERS:-1}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$repo/build-fuzz}"
targets=(keymap packet_stream keymap_stream)

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLECTREL_FUZZ=ON -DPLECTREL_BUILD_TESTS=OFF -DPLECTREL_BUILD_BENCHMARKS=OFF \
  -DPLECTREL_WERROR="${PLECTREL_WERROR:-OFF}" >/dev/null
if ! cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1
then
  cat "$build/build.log"
  exit 1
fi

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_target() {
  local name="$1" work="$build/fuzz-work/$1"
  mkdir -p "$work/corpus" "$work/artifacts"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$work/artifacts/")
  # keymap.dict serves every target whose input starts with a keymap.
  local dict="$repo/fuzz/${name%%_*}.dict"
  [[ -f "$dict" ]] && options+=(-dict="$dict")
  if (( workers > 1 )); then options+=(-fork="$workers"); fi
  "$build/fuzz/fuzz_$name" "${options[@]}" "$work/corpus" "$repo/fuzz/corpus/$name" >"$work/log" 2>&1
}

declare -A pids
for name in "${targets[@]}"; do
  run_target "$name" &
  pids[$name]=$!
done

status=0
for name in "${targets[@]}"; do
  log="$build/fuzz-work/$name/log"
  if wait "${pids[$name]}"; then
    echo "fuzz_$name: no finding in ${seconds}s"
    grep -E '^stat::|DONE' "$log" || true
  else
    echo "fuzz_$name: FINDING (inputs in $build/fuzz-work/$name/artifacts/)"
    grep -B 2 -A 40 -m 1 -E 'ERROR|invariant broken|runtime error' "$log" || tail -n 40 "$log"
    status=1
  fi
done
exit "$status"
