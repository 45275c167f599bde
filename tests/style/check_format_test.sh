#!/usr/bin/env bash
# usage: check_format_test.sh SOURCE_DIR WORK_DIR
# tools/check_format.sh on a small git tree with the repository's .clang-format: it passes on
# formatted files, and fails naming the one file that is not, so that it cannot pass by finding
# nothing.
set -euo pipefail
source=$1 work=$2
fail() { echo "FAIL: $*"; exit 1; }
command -v clang-format >/dev/null || { echo "SKIP: clang-format not found"; exit 77; }
command -v git >/dev/null || { echo "SKIP: git not found"; exit 77; }
rm -rf "$work"
mkdir -p "$work/src"
cp "$source/.clang-format" "$work/"
printf 'int add(int a, int b) {\n  return a + b;\n}\n' >"$work/src/good.cpp"
git -C "$work" init -q
git -C "$work" add -A

status=0
"$source/tools/check_format.sh" "$work" >"$work/good.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/good.out"; fail "a formatted tree fails (status $status)"; }

printf 'int  sub(int a,int b){return a-b;}\n' >"$work/src/bad.cpp"
git -C "$work" add -A
status=0
"$source/tools/check_format.sh" "$work" >"$work/bad.out" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/bad.out"; fail "an unformatted file passes (status $status)"; }
grep -qx '  src/bad.cpp' "$work/bad.out" || { cat "$work/bad.out"; fail "the unformatted file is not named"; }
if grep -qx '  src/good.cpp' "$work/bad.out"; then fail "the formatted file is named"; fi
echo "passed"
