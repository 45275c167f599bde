#!/usr/bin/env bash
# usage: check_packaging.sh install|unit|man_page|version|labels BUILD_DIR SOURCE_DIR WORK_DIR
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
sim_page=$(find "$root" -name plectrel-sim.1 -path '*man/man1*')
docs=$root$prefix/share/doc/plectrel
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

case $check in
  install)
    [ -x "$root$prefix/bin/plectrel" ] || fail "no executable $prefix/bin/plectrel"
    [ -n "$unit" ] || fail "no plectrel.service under .../systemd/system"
    [ -n "$rule" ] || fail "no 60-plectrel-uinput.rules under .../udev/rules.d"
    [ -n "$page" ] || fail "no plectrel.1 under .../man/man1"
    [ -n "$sim_page" ] || fail "no plectrel-sim.1 under .../man/man1"
    [ -x "$root$prefix/bin/plectrel-sim" ] || fail "no executable $prefix/bin/plectrel-sim"
    for doc in README.md NEWS.md LICENSE keymap.md plec_defaults-chart.svg; do
      [ -s "$docs/$doc" ] || fail "no $doc in $prefix/share/doc/plectrel"
    done
    grep -q '^Copyright (c) 2026 The plectrel authors$' "$docs/LICENSE" || fail "LICENSE lacks the copyright line"
    # The chart is the default keymap's, as the driver draws it for the US layout.
    "$root$prefix/bin/plectrel" -f "$source/keymaps/plec_defaults.ini" --layout us --chart "$work/chart.svg" >/dev/null
    cmp -s "$work/chart.svg" "$docs/plec_defaults-chart.svg" || fail "the installed chart is not the default keymap's"
    exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
    [ "$exec_start" = "$prefix/bin/plectrel" ] || fail "the unit starts $exec_start"
    grep -q '^ExecStart=[^ ]* --wait ' "$unit" || fail "the unit does not wait for the keyboard (--wait)"
    grep -qx 'ExecReload=/bin/kill -HUP $MAINPID' "$unit" || fail "systemctl reload does not send SIGHUP"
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
    # of its own, "--port PATH" as --port; "-h, --help" as --help).
    "$root$prefix/bin/plectrel" --help | sed -E 's/^  -[hV], /  /' | grep -oE '^  -(-[a-z-]+|f)( [a-z][a-z-]*)?' | sed 's/^  //' |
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
    for program in plectrel plectrel-sim; do
      manual=$(find "$root" -name "$program.1" -path '*man/man1*')
      groff -man -ww -z "$manual" 2>"$work/groff.log" || true
      if [ -s "$work/groff.log" ]; then cat "$work/groff.log"; fail "groff warned about $program.1"; fi
      # Every option --help lists appears in the page.
      plain=$(groff -man -Tascii -P-cbou "$manual" 2>/dev/null)
      for option in $("$root$prefix/bin/$program" --help | grep -oE '^  -(-[a-z-]+|f)'); do
        grep -qe "$option" <<<"$plain" || fail "$program.1 does not mention $option"
      done
    done
    ;;
  version)
    # project() holds the version; everything that shows one must agree with it.
    [ -n "$version" ] || fail "no project version in the cache"
    for program in plectrel plectrel-sim; do
      shown=$("$root$prefix/bin/$program" --version)
      [ "$shown" = "$program $version" ] || fail "$program --version says '$shown', not '$program $version'"
      manual=$(find "$root" -name "$program.1" -path '*man/man1*')
      grep -q "^\.TH .* \"plectrel $version\"" "$manual" || fail "$program.1 does not name version $version"
    done
    release=${version%.*}
    : >"$work/empty.ini"
    # The Windows banner names the release (MAJOR.MINOR), a Linux start-up line the version.
    "$root$prefix/bin/plectrel" --replay /dev/null --output trace -f "$work/empty.ini" 2>&1 |
      grep -qE "version $release\$|^plectrel $version\$" || fail "the start-up text does not name release $release"
    changelog=$(sed -n '1s/^plectrel (\([^)]*\)).*/\1/p' "$source/debian/changelog")
    [ "$changelog" = "$version" ] || fail "debian/changelog is at '$changelog', CMakeLists.txt at $version"
    grep -q "^## $version\$" "$source/NEWS.md" || fail "NEWS.md has no section for $version"
    # The number itself is written nowhere else in the sources.
    others=$(grep -rlF "$version" "$source/src" "$source/packaging" "$source/tests" "$source/keymaps" \
      "$source/tools" || true)
    [ -z "$others" ] || fail "the version is written out in: $others"
    ;;
  labels)
    # Every test says what it needs, so that a package build can run only the offline ones.
    ctest --test-dir "$build" --show-only=json-v1 >"$work/tests.json"
    cmake -DTESTS="$work/tests.json" -P "$source/tests/packaging/check_labels.cmake"
    ;;
  *) fail "unknown check $check" ;;
esac
echo "passed"
