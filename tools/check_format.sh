#!/usr/bin/env bash
# usage: tools/check_format.sh
# Fails when a C++ source that git knows of is not formatted as .clang-format says, and shows
# how clang-format would change it (clang-format -i FILE does it).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format not found" >&2; exit 1; }
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  '*.cpp' '*.hpp' '*.h' '*.cc' | while read -r file; do [ -f "$file" ] && echo "$file"; done)
[ ${#files[@]} -gt 0 ] || { echo "check_format: no sources found" >&2; exit 1; }
differ=()
for file in "${files[@]}"; do
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    differ+=("$file")
    clang-format --style=file "$file" | diff -u --label "$file" --label "$file (clang-format)" "$file" - || true
  fi
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "check_format: ${#differ[@]} of ${#files[@]} files differ from .clang-format:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  echo "check_format: run clang-format -i on them" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files formatted as .clang-format says"
