#!/usr/bin/env bash
# usage: make_windows_release.sh PLECTREL_EXE CHART_SVG VERSION OUTDIR
# Makes the Windows release from a cross-built plectrel.exe (with plectrelw.exe, the
# notification-area program, beside it) and the default keymap's chart (drawn by a native
# build, the same code): OUTDIR/plectrel-VERSION-windows.zip (plectrel.exe, plectrelw.exe,
# plec_defaults.ini, the chart, README.txt, LICENSE) and OUTDIR/plectrel-VERSION-setup.exe.
# The programs are shipped stripped; their debug information stays in OUTDIR/PROGRAM.exe.debug,
# which the stripped program names (.gnu_debuglink) for a debugger that is given both.
set -euo pipefail
exe=$1 chart=$2 version=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
command -v makensis >/dev/null || { echo "makensis not found (Debian: nsis)" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$out/plectrel-$version-windows
rm -rf "$stage"
mkdir -p "$stage"
objcopy=$(command -v x86_64-w64-mingw32-objcopy || command -v objcopy) ||
  { echo "objcopy not found (Debian: binutils-mingw-w64-x86-64)" >&2; exit 1; }
# The console program and, beside it in the build, the notification-area one.
for program in plectrel plectrelw; do
  built=$(dirname "$exe")/$program.exe
  "$objcopy" --only-keep-debug "$built" "$out/$program.exe.debug"
  (cd "$out" && "$objcopy" --strip-all --add-gnu-debuglink="$program.exe.debug" "$built" \
    "$stage/$program.exe")
done
cp "$chart" "$stage/plec_defaults-chart.svg"
# Text files with Windows line ends, for Notepad.
to_crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"; }
to_crlf "$top/keymaps/plec_defaults.ini" "$stage/plec_defaults.ini"
sed "s/@VERSION@/$version/" "$here/README.txt" >"$stage/README.txt.lf"
to_crlf "$stage/README.txt.lf" "$stage/README.txt"
rm "$stage/README.txt.lf"
to_crlf "$top/LICENSE" "$stage/LICENSE"

rm -f "$out/plectrel-$version-windows.zip"
(cd "$out" && cmake -E tar cf "plectrel-$version-windows.zip" --format=zip "plectrel-$version-windows")
makensis -V2 -DVERSION="$version" -DFILES="$stage" -DOUTFILE="$out/plectrel-$version-setup.exe" \
  "$here/plectrel.nsi"
