#!/usr/bin/env bash
# usage: tools/check_format.sh [TREE]
# Fails when a C++ source that git knows of in TREE (default: this repository) is not formatted
# as its .clang-format says, and shows
# how clang-format would change it (clang-format -i FILE does it). Exit status 77 (skipped)
# outside a git checkout (a release tarball) or without clang-format.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
command -v clang-format >/dev/null || { echo "check_format: clang-format not found"; exit 77; }
# A tree inside another checkout (the release's, below dist/) is not that checkout.
[ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ] ||
  { echo "check_format: not the top of a git checkout"; exit 77; }
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  '*.cpp' '*.hpp' '*.h' '*.cc' | while read -r file; do [ -f "$file" ] && echo "$file"; done)
[ ${#files[@]} -gt 0 ] || { echo "check_format: no sources found" >&2; exit 1; }
# The files that differ, looked at side by side.
mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 -n 8 -P "$(nproc)" sh -c \
  'for file; do clang-format --style=file "$file" | cmp -s - "$file" || echo "$file"; done' sh |
  sort)
if [ ${#differ[@]} -gt 0 ]; then
  for file in "${differ[@]}"; do
    clang-format --style=file "$file" | diff -u --label "$file" --label "$file (clang-format)" "$file" - || true
  done
  echo "check_format: ${#differ[@]} of ${#files[@]} files differ from .clang-format:"
  printf '  %s\n' "${differ[@]}"
  echo "check_format: run clang-format -i on them"
  exit 1
fi
echo "check_format: ${#files[@]} files formatted as .clang-format says"
