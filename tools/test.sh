#!/usr/bin/env bash
# Sets up a fresh machine, builds plectrel and runs every test suite: the ordinary build (unit,
# golden replay, pseudo-terminal, simulator, fault, valgrind, Windows-under-Wine and VM tests),
# the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/setup.sh

echo "== ordinary build"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs" --timeout 900

echo "== sanitizer build"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs" --timeout 900

echo "== fuzzing, 60 s a target"
fuzz/run.sh 60

# The release as CI builds it: a change that passed the tests cannot break it unnoticed. The
# tree is clean here (the builds above stay in ignored folders); dist/ is ignored as well.
echo "== release"
tools/release.sh
