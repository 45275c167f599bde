#!/usr/bin/env bash
# usage: executable_test.sh RELEASE_DIR VERSION SOURCE_DIR
# What the released plectrel.exe says of itself, read back from the file as Windows reads it:
# the version resource (the project's version, product and company), the manifest (UTF-8 code
# page, long paths, per-monitor DPI, common controls 6), the icon; a console program; stripped,
# with its debug information in RELEASE_DIR/plectrel.exe.debug, which it names. plectrelw.exe
# also carries the notification area's pictures, each as drawn in the source's tray-*.ico.
set -euo pipefail
release=$1 version=$2 source=$3
pictures=$source/src/platform/windows/resources
exe=$release/plectrel-$version-windows/plectrel.exe
debug=$release/plectrel.exe.debug
fail() { echo "FAIL: $*"; exit 1; }
command -v wrestool >/dev/null || { echo "wrestool not found (Debian: icoutils)"; exit 1; }
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
[ -f "$exe" ] || fail "no $exe"

echo "== the version resource"
wrestool -x --raw --type=16 "$exe" | strings -el -n 1 >version.txt
check_value() {  # NAME VALUE: the string table holds NAME followed by VALUE
  grep -qxF "$1" version.txt || fail "no $1 in the version resource: $(cat version.txt)"
  grep -A3 -xF "$1" version.txt | grep -qxF "$2" || fail "$1 is not \"$2\""
}
check_value FileVersion "$version"
check_value ProductVersion "$version"
check_value ProductName plectrel
check_value CompanyName "The plectrel authors"
check_value OriginalFilename plectrel.exe
# The fixed part: FILEVERSION as four 16-bit numbers (MAJOR.MINOR.PATCH.0), after the
# VS_FIXEDFILEINFO signature 0xFEEF04BD.
IFS=. read -r major minor patch <<<"$version"
fixed=$(wrestool -x --raw --type=16 "$exe" | od -An -tx1 -v | tr -d ' \n')
signature=bd04effe
rest=${fixed#*"$signature"}
[ "$rest" != "$fixed" ] || fail "no VS_FIXEDFILEINFO"
word() { printf '%02x%02x' $(($1 & 255)) $(($1 >> 8)); }
expected="00000100$(word "$minor")$(word "$major")0000$(word "$patch")"
[ "${rest:0:24}" = "$expected" ] || fail "FILEVERSION is not $version.0: ${rest:0:24}"

echo "== the manifest"
wrestool -x --raw --type=24 --name=1 "$exe" >manifest.xml
for part in '>UTF-8</activeCodePage>' '>true</longPathAware>' '>PerMonitorV2</dpiAwareness>' \
  'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' 'level="asInvoker"'; do
  grep -qF "$part" manifest.xml || fail "the manifest lacks $part"
done
xmllint --noout manifest.xml || fail "the manifest is no well-formed XML"

echo "== the icon"
wrestool -l --type=14 "$exe" | grep -q 'type=group_icon' || fail "no icon"
[ "$(wrestool -l --type=3 "$exe" | wc -l)" -ge 3 ] || fail "the icon lacks its sizes"

echo "== a console program, stripped, its debug information beside it"
"$objdump" -p "$exe" >headers.txt
grep -qE '^Subsystem[[:space:]]+00000003' headers.txt || fail "not a console program"
"$objdump" -h "$exe" >sections.txt
! grep -q '\.debug_' sections.txt || fail "the released program keeps debug sections"
grep -q '\.gnu_debuglink' sections.txt || fail "the released program names no debug file"
"$objdump" -s -j .gnu_debuglink "$exe" | grep -q 'plectrel.exe.de' ||
  fail "the debug link does not name plectrel.exe.debug"
[ -f "$debug" ] || fail "no $debug"
"$objdump" -h "$debug" | grep -q '\.debug_info' || fail "$debug holds no debug information"
[ "$(stat -c %s "$exe")" -lt 3000000 ] || fail "the released program is $(stat -c %s "$exe") bytes"
echo "plectrel.exe: $(stat -c %s "$exe") bytes, plectrel.exe.debug: $(stat -c %s "$debug") bytes"

echo "== plectrelw.exe: a GUI program with the same resources"
tray=$release/plectrel-$version-windows/plectrelw.exe
[ -f "$tray" ] || fail "no $tray"
# Each read into a file first: grep -q ends early, which would fail the pipe.
"$objdump" -p "$tray" >tray-headers.txt
grep -qE '^Subsystem[[:space:]]+00000002' tray-headers.txt || fail "plectrelw.exe is no GUI program"
wrestool -x --raw --type=16 "$tray" | strings -el -n 1 >tray-version.txt
grep -qxF plectrelw.exe tray-version.txt || fail "plectrelw.exe has no version resource of its own"
wrestool -x --raw --type=24 --name=1 "$tray" >tray-manifest.xml
grep -qF '>UTF-8</activeCodePage>' tray-manifest.xml || fail "plectrelw.exe has no manifest"
wrestool -l --type=14 "$tray" >tray-icons.txt
grep -q 'type=group_icon' tray-icons.txt || fail "plectrelw.exe has no icon"
"$objdump" -h "$tray" >tray-sections.txt
! grep -q '\.debug_' tray-sections.txt || fail "plectrelw.exe keeps debug sections"
[ -f "$release/plectrelw.exe.debug" ] || fail "no plectrelw.exe.debug"

echo "== plectrelw.exe: the notification area's pictures, each whole"
# The images of all icons share one numbering: two with one number, and the program would show
# the other icon's image for one of them.
wrestool -l --type=3 "$tray" | sed 's/ \[.*//' | sort | uniq -d >tray-clashes.txt
[ ! -s tray-clashes.txt ] || fail "icon images with one number: $(cat tray-clashes.txt)"
same_icon() {  # NUMBER DRAWN: the program's icon NUMBER is the file DRAWN
  wrestool -x --type=14 --name="$1" "$tray" >tray-picture.ico
  # The file as drawn, rebuilt from the program's resources (wrestool may add padding).
  cmp -s -n "$(stat -c %s "$2")" tray-picture.ico "$2" ||
    fail "plectrelw.exe's icon $1 is not $(basename "$2")"
}
same_icon 1 "$source/packaging/windows/plectrel.ico"
number=2  # in the order of TrayPicture, each without and with the NUM latch's mark
for state in searching connected silent paused; do
  for mark in "" -num; do
    same_icon $number "$pictures/tray-$state$mark.ico"
    number=$((number + 1))
  done
done
echo "PASS"
