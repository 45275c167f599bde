#!/usr/bin/env bash
# usage: check_packaging.sh install|unit|man_page BUILD_DIR SOURCE_DIR WORK_DIR
# Installs the build into WORK_DIR/root (DESTDIR) and checks one aspect of what it installed.
# Exit status 0 passed, 1 failed, 77 skipped (the checking tool is not installed).
set -euo pipefail
check=$1 build=$2 source=$3 work=$4

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

rm -rf "$work"
mkdir -p "$work"
DESTDIR=$work/root cmake --install "$build" >"$work/install.log"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root=$work/root
unit=$(find "$root" -name plectrel.service -path '*systemd/system*')
rule=$(find "$root" -name 60-plectrel-uinput.rules -path '*udev/rules.d*')
page=$(find "$root" -name plectrel.1 -path '*man/man1*')

case $check in
  install)
    [ -x "$root$prefix/bin/plectrel" ] || fail "no executable $prefix/bin/plectrel"
    [ -n "$unit" ] || fail "no plectrel.service under .../systemd/system"
    [ -n "$rule" ] || fail "no 60-plectrel-uinput.rules under .../udev/rules.d"
    [ -n "$page" ] || fail "no plectrel.1 under .../man/man1"
    exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
    [ "$exec_start" = "$prefix/bin/plectrel" ] || fail "the unit starts $exec_start"
    "$root$prefix/bin/plectrel" --version | grep -q '^plectrel ' || fail "the binary does not run"
    grep -q '^KERNEL=="uinput".*GROUP="input".*MODE="0660"' "$rule" || fail "the rule does not give the input group /dev/uinput"
    ;;
  unit)
    command -v systemd-analyze >/dev/null || skip "systemd-analyze not found"
    # Verified where the binary it starts really is.
    sed "s#^ExecStart=$prefix/bin/plectrel#ExecStart=$root$prefix/bin/plectrel#" "$unit" >"$work/plectrel.service"
    systemd-analyze verify --man=no "$work/plectrel.service" >"$work/verify.log" 2>&1 || true
    if [ -s "$work/verify.log" ]; then cat "$work/verify.log"; fail "systemd-analyze verify complained"; fi
    systemd-analyze security --offline=yes "$work/plectrel.service" >"$work/security.log" 2>&1 || true
    exposure=$(sed -n 's/.*Overall exposure level for plectrel.service: \([0-9.]*\).*/\1/p' "$work/security.log")
    [ -n "$exposure" ] || { cat "$work/security.log"; fail "no exposure level"; }
    echo "exposure level $exposure (0 to 10, lower is safer)"
    awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure level $exposure is above 2.0"
    ;;
  man_page)
    # --help, the man page and the README list the same options ("--output trace" counts as one
    # of its own, "--port PATH" as --port).
    "$root$prefix/bin/plectrel" --help | grep -oE '^  -(-[a-z-]+|f)( [a-z]+)?' | sed 's/^  //' |
      sort -u >"$work/help.options"
    awk 'previous == ".TP" { print } { previous = $0 }' "$source/packaging/plectrel.1" |
      sed 's/\\-/-/g' | awk '$1 == ".BI" { print $2 } $1 == ".B" { $1 = ""; print substr($0, 2) }' |
      sort -u >"$work/man.options"
    sed -n 's/^- `\(-[^`]*\)`.*/\1/p' "$source/README.md" | sed -E 's/ [A-Z]+$//' |
      sort -u >"$work/readme.options"
    for listing in man readme; do
      if ! diff -u "$work/help.options" "$work/$listing.options"; then
        fail "--help (-) and the $listing listing (+) name different options"
      fi
    done
    command -v groff >/dev/null || skip "groff not found"
    groff -man -ww -z "$page" 2>"$work/groff.log" || true
    if [ -s "$work/groff.log" ]; then cat "$work/groff.log"; fail "groff warned about the man page"; fi
    # Every option --help lists appears in the page.
    plain=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
    for option in $("$root$prefix/bin/plectrel" --help | grep -oE '^  -(-[a-z]+|f)'); do
      grep -qe "$option" <<<"$plain" || fail "the man page does not mention $option"
    done
    ;;
  *) fail "unknown check $check" ;;
esac
echo "passed"
