#!/usr/bin/env bash
# usage: tools/check_tidy.sh BUILD_DIR
# clang-tidy with the checks of .clang-tidy over the C++ sources of src/, tests/ and fuzz/ that
# BUILD_DIR's compile_commands.json compiles (a configured tree; CMake writes the file). Fails on
# any finding. bench/ is left out: measuring tools that end on the first fault by design.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/check_tidy.sh BUILD_DIR}
[ -f "$build/compile_commands.json" ] || { echo "check_tidy: no $build/compile_commands.json" >&2; exit 1; }
command -v run-clang-tidy >/dev/null || { echo "check_tidy: run-clang-tidy not found (clang-tidy)" >&2; exit 1; }
# The sources of this tree only: the Windows build's sources are the same files, compiled by the
# cross compiler that clang-tidy does not stand in for.
if ! run-clang-tidy -quiet -p "$build" -j "$(nproc)" "^$PWD/(src|tests|fuzz)/" >"$build/clang-tidy.log" 2>&1; then
  grep -E -A 3 '(warning|error): ' "$build/clang-tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | head -n 200
  echo "check_tidy: findings (all of them in $build/clang-tidy.log)" >&2
  exit 1
fi
echo "check_tidy: no finding in $(grep -c '"file"' "$build/compile_commands.json") translation units"
