#!/usr/bin/env bash
# Line and branch coverage of src/ reached by the fuzz corpora: the committed one and, when
# fuzz/run.sh has run, its working corpus in the fuzz build folder. Builds the targets with
# clang's source-based coverage (as plain corpus players, without libFuzzer) and prints
# llvm-cov's report per file.
#
#   fuzz/coverage.sh           environment: FUZZ_BUILD_DIR as for fuzz/run.sh
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_build="${FUZZ_BUILD_DIR:-$repo/build-fuzz}"
build="$fuzz_build-coverage"
targets=(keymap packet_stream keymap_stream)
flags="-fprofile-instr-generate -fcoverage-mapping"

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DPLECTREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1 ||
  { cat "$build/build.log"; exit 1; }

rm -f "$build"/*.profraw
objects=()
for name in "${targets[@]}"; do
  corpora=("$repo/fuzz/corpus/$name")
  [[ -d "$fuzz_build/fuzz-work/$name/corpus" ]] && corpora+=("$fuzz_build/fuzz-work/$name/corpus")
  LLVM_PROFILE_FILE="$build/$name.profraw" "$build/fuzz/fuzz_$name" "${corpora[@]}"
  objects+=(-object "$build/fuzz/fuzz_$name")
done
llvm-profdata merge -sparse "$build"/*.profraw -o "$build/fuzz.profdata"
llvm-cov report "${objects[@]:1}" -instr-profile="$build/fuzz.profdata" \
  -ignore-filename-regex='(fuzz|tests|/usr)/' "$repo/src"
