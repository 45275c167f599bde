#!/usr/bin/env bash
# usage: installer_test.sh SETUP_EXE ZIP WINE WINESERVER WORK_DIR FILE_HOLDER_EXE
# The Windows installer under Wine, in a fresh prefix of its own without a display: a silent
# install puts the program under Program Files, the keymap at c:\plectrel\plec_defaults.ini
# (which the installed driver then finds: --check, 0 lines rejected), the Start-menu entries
# and the uninstall entry (version, icon, size); installing again keeps a keymap the user changed;
# /STARTATLOGON makes the user's Run value start plectrelw.exe --wait, which a silent upgrade
# over a running driver keeps, after it asked the driver to quit and replaced the programs; the
# uninstaller, over a running driver too, removes everything it installed but the user's keymap.
# A program file that another process keeps open makes a silent upgrade fail with a message on
# its standard error and a non-zero status, the installed programs left as they were.
# The zip holds the six files of the release.
set -euo pipefail
setup=$(realpath "$1") zip=$(realpath "$2") wine=$3 wineserver=$4 work=$5 holder=$(realpath "$6")

fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

echo "== the zip"
python3 - "$zip" >zip.txt <<'PY' 2>/dev/null || unzip -Z1 "$zip" >zip.txt
import sys, zipfile
for name in zipfile.ZipFile(sys.argv[1]).namelist(): print(name)
PY
for file in plectrel.exe plectrelw.exe plec_defaults.ini plec_defaults-chart.svg README.txt LICENSE; do
  grep -q "/$file\$" zip.txt || fail "the zip lacks $file"
done
# The released programs' SHA-256, to tell them from what was installed before.
python3 - "$zip" >released.txt <<'PY'
import hashlib, sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
for name in archive.namelist():
    if name.endswith(".exe"):
        print(name.rsplit("/", 1)[1], hashlib.sha256(archive.read(name)).hexdigest())
PY

echo "== a fresh prefix"
"$wine" wineboot --init >wineboot.log 2>&1 || { cat wineboot.log; fail "wineboot"; }
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n"Graphics"="null"\n' >null.reg
"$wine" regedit /S null.reg >/dev/null 2>&1
"$wineserver" -w

drive_c=$WINEPREFIX/drive_c
program=$drive_c/Program\ Files/plectrel
keymap=$drive_c/plectrel/plec_defaults.ini
menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
startup=$menu/StartUp/plectrel.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\plectrel'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

run_wine() { "$wine" "$@" </dev/null; "$wineserver" -w; }
# Every file of the prefix's C: drive but Wine's own ever-changing ones.
list_drive() {
  (cd "$drive_c" && find . \( -path ./windows -o -path ./users \) -prune -o -print | sort)
}
list_drive >drive-before.txt

echo "== silent install"
run_wine "$setup" /S
for file in plectrel.exe plec_defaults.ini plec_defaults-chart.svg README.txt LICENSE uninstall.exe; do
  [ -f "$program/$file" ] || fail "no $file in Program Files\\plectrel"
done
[ -f "$keymap" ] || fail "no c:\\plectrel\\plec_defaults.ini"
[ -f "$menu/plectrel/plectrel.lnk" ] || fail "no Start-menu entry"
[ ! -e "$startup" ] || fail "starts at log-on without being asked to"
"$wine" reg query "$uninstall_key" /v DisplayVersion >reg.txt 2>&1 || { cat reg.txt; fail "no uninstall entry"; }
for value in DisplayIcon EstimatedSize; do
  "$wine" reg query "$uninstall_key" /v $value >reg.txt 2>&1 || { cat reg.txt; fail "no $value"; }
done
! "$wine" reg query "$run_key" /v plectrel >/dev/null 2>&1 || fail "starts at log-on unasked"

echo "== the installed driver finds the installed keymap"
"$wine" 'C:\Program Files\plectrel\plectrel.exe' --check --output trace </dev/null >check.txt 2>&1 || true
"$wineserver" -w
tr -d '\r' <check.txt >check.lf
grep -q ', 0 lines rejected' check.lf || { cat check.lf; fail "--check on the installed keymap"; }
grep -qE '^[1-9][0-9]* bindings' check.lf || { cat check.lf; fail "no bindings loaded"; }

echo "== installed again: the user's keymap stays, log-on start on request"
printf '0 000L = ENTER\r\n' >>"$keymap"
edited=$(sha256sum <"$keymap")
run_wine "$setup" /S /STARTATLOGON
[ "$(sha256sum <"$keymap")" = "$edited" ] || fail "installing again replaced the edited keymap"
[ ! -e "$startup" ] || fail "an all-users log-on shortcut"
log_on_entry() { "$wine" reg query "$run_key" /v plectrel 2>/dev/null | tr -d '\r' | grep plectrel; }
log_on_entry | grep -qF 'plectrelw.exe" --wait' || fail "/STARTATLOGON: no Run value with --wait"

# A driver running (plectrelw.exe, waiting for a keyboard that is not there), and the
# installed programs older than the release's.
start_driver() {
  "$wine" 'C:\Program Files\plectrel\plectrelw.exe' --wait </dev/null >driver.out 2>&1 &
  driver=$!
  for _ in $(seq 100); do
    "$wine" 'C:\Program Files\plectrel\plectrel.exe' --reload </dev/null >/dev/null 2>&1 && return
    sleep 0.2
  done
  fail "the driver did not start"
}
# Ends when the driver process has, within LIMIT seconds.
driver_ended() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$driver" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

echo "== silent upgrade over a running driver"
start_driver
printf 'old' >>"$program/plectrel.exe"
"$wine" "$setup" /S </dev/null || fail "the silent upgrade failed (status $?)"
driver_ended 10 || fail "the running driver was not asked to quit"
timeout 60 "$wineserver" -w
while read -r name sum; do
  [ "$(sha256sum <"$program/$name" | cut -d' ' -f1)" = "$sum" ] || fail "$name was not replaced"
done <released.txt
log_on_entry | grep -qF 'plectrelw.exe" --wait' || fail "the upgrade lost the log-on start"

echo "== a program file that a process keeps open: the silent upgrade fails and says so"
printf 'old' >>"$program/plectrel.exe"
printf 'old' >>"$program/plectrelw.exe"
old_console=$(sha256sum <"$program/plectrel.exe") old_tray=$(sha256sum <"$program/plectrelw.exe")
"$wine" "$holder" 'C:\Program Files\plectrel\plectrelw.exe' </dev/null >holder.out 2>&1 &
holder_pid=$!
for _ in $(seq 100); do grep -q . holder.out && break; sleep 0.2; done
tr -d '\r' <holder.out | grep -qx held || { cat holder.out; fail "the file holder did not start"; }
status=0
"$wine" "$setup" /S </dev/null >upgrade.out 2>upgrade.err || status=$?
kill "$holder_pid" 2>/dev/null || true
wait "$holder_pid" 2>/dev/null || true
timeout 60 "$wineserver" -w
[ "$status" -ne 0 ] || fail "the upgrade over a held plectrelw.exe returned 0"
echo "the upgrade over a held plectrelw.exe ended with status $status"
tr -d '\r' <upgrade.err | grep -F 'Cannot replace C:\Program Files\plectrel\plectrelw.exe: another program has it open' ||
  { cat upgrade.err; fail "the failed upgrade did not say why"; }
[ "$(sha256sum <"$program/plectrelw.exe")" = "$old_tray" ] || fail "the held plectrelw.exe was changed"
[ "$(sha256sum <"$program/plectrel.exe")" = "$old_console" ] ||
  fail "plectrel.exe was replaced beside a plectrelw.exe that was not"
log_on_entry | grep -qF 'plectrelw.exe" --wait' || fail "the failed upgrade lost the log-on start"

echo "== uninstall over a running driver"
start_driver

echo "== uninstall"
# The uninstaller copies itself away and runs from there; _?= makes it run in place and wait.
"$wine" 'C:\Program Files\plectrel\uninstall.exe' /S '_?=C:\Program Files\plectrel' </dev/null ||
  fail "the uninstall failed"
driver_ended 10 || fail "the running driver was not asked to quit"
timeout 60 "$wineserver" -w
# Run in place, it cannot delete itself: that is left to us, as Windows would on its own.
rm -f "$program/uninstall.exe"
rmdir "$program" 2>/dev/null || true
[ ! -e "$program" ] || { ls -la "$program"; fail "Program Files\\plectrel is still there"; }
! "$wine" reg query "$run_key" /v plectrel >/dev/null 2>&1 || fail "the log-on start is still there"
[ ! -e "$menu/plectrel" ] || fail "the Start-menu entries are still there"
[ ! -e "$startup" ] || fail "the log-on shortcut is still there"
! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
[ "$(sha256sum <"$keymap")" = "$edited" ] || fail "uninstalling removed the edited keymap"

echo "== an unchanged keymap goes with the program"
run_wine "$setup" /S
run_wine 'C:\Program Files\plectrel\uninstall.exe' /S '_?=C:\Program Files\plectrel'
rm -f "$program/uninstall.exe"
rmdir "$program" 2>/dev/null || true
# The edited keymap of before was the user's; it stays. Take it away and try with ours alone.
rm -f "$keymap"
run_wine "$setup" /S
[ -f "$keymap" ] || fail "no keymap installed"
run_wine 'C:\Program Files\plectrel\uninstall.exe' /S '_?=C:\Program Files\plectrel'
rm -f "$program/uninstall.exe"
rmdir "$program" 2>/dev/null || true
list_drive >drive-after.txt
diff drive-before.txt drive-after.txt >drive-diff.txt || { cat drive-diff.txt; fail "the uninstall left files behind"; }
echo "passed"
