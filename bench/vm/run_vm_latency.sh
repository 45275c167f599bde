#!/usr/bin/env bash
# Host side of the VM latency benchmark: builds an initramfs (the static guest program as /init,
# plectrel with its shared libraries, the evdev and uinput modules), boots the system's Debian
# kernel in QEMU with it, and prints the guest's figures. A tool to run by hand: it reports and
# checks nothing. The initramfs is built as tests/vm/run_vm_test.sh builds it.
#
# usage: run_vm_latency.sh PLECTREL GUEST WORKDIR [CHORDS [OTHER_PLECTREL]]
#
# OTHER_PLECTREL (another build, say the one before a change) is measured beside PLECTREL, in the
# same turns, as "driver compared".
#
# With PLECTREL_VM_PERF=1 the guest also gets the host's perf and reports a profile of the whole
# guest (cpu-clock, a sample every 10 us) over 1000 chords to the driver and 1000 to the minimal
# program: the samples of each program ("PERF ..." lines), and the driver's by function.
#
# PLECTREL_VM_LAYOUT=us (or another XKB layout) gives the guest an /etc/default/keyboard naming
# it, with libxkbcommon, the host's XKB data and Compose tables, as a desktop system has them:
# the driver then compiles that layout at its start.
set -euo pipefail

plectrel=$1 guest=$2 work=$3 chords=${4:-2000} other=${5:-}
die() { echo "run_vm_latency: $*" >&2; exit 1; }
# shellcheck source-path=SCRIPTDIR source=../../tests/vm/guest_root.sh
source "$(dirname "$0")/../../tests/vm/guest_root.sh"
command -v qemu-system-x86_64 >/dev/null || die "qemu-system-x86_64 not found (Debian: qemu-system-x86)"

find_kernel_with_input_modules || die "no readable /boot/vmlinuz-* with uinput and evdev modules"
make_guest_root "$work"
copy_input_modules "$modules" "$root" die die
cp "$plectrel" "$root/bin/plectrel"
copy_shared_libraries "$plectrel" "$root"
if [ -n "$other" ]; then
  cp "$other" "$root/bin/plectrel-compared"
  copy_shared_libraries "$other" "$root"
fi
cp "$guest" "$root/init"
if [ -n "${PLECTREL_VM_LAYOUT:-}" ]; then
  mkdir -p "$root/etc/default" "$root/usr/share/X11"
  printf 'XKBMODEL="pc105"\nXKBLAYOUT="%s"\n' "$PLECTREL_VM_LAYOUT" >"$root/etc/default/keyboard"
  cp -r /usr/share/X11/xkb /usr/share/X11/locale "$root/usr/share/X11/" ||
    die "no XKB data or Compose tables in /usr/share/X11 (Debian: xkb-data, libx11-data)"
  xkb_library=$(ldconfig -p | awk '$1 == "libxkbcommon.so.0" && /x86-64/ && !found { found = $NF } END { print found }')
  [ -n "$xkb_library" ] || die "libxkbcommon.so.0 not found (Debian: libxkbcommon0)"
  cp -L --parents "$xkb_library" "$root"
fi
# The dynamic linker's cache, as every installed system has it: without it each library is
# searched for through a dozen directories first, which a driver started at boot never does.
mkdir -p "$root/etc"
cp -r /etc/ld.so.conf /etc/ld.so.conf.d "$root/etc/" 2>/dev/null || true
ldconfig -r "$root" 2>/dev/null || echo "run_vm_latency: no ld.so.cache in the guest (ldconfig failed)" >&2
# strace, where the host has it: the driver's system calls per chord.
if command -v strace >/dev/null; then
  cp "$(command -v strace)" "$root/bin/strace"
  copy_shared_libraries "$(command -v strace)" "$root"
fi
# perf, with PLECTREL_VM_PERF=1 and where the host has it: a profile of the guest over 1000 chords
# of the driver and of the minimal program each.
if [ -n "${PLECTREL_VM_PERF:-}" ] && command -v perf >/dev/null; then
  cp "$(command -v perf)" "$root/bin/perf"
  copy_shared_libraries "$(command -v perf)" "$root"
fi
if [ "$(id -u)" -eq 0 ]; then mknod -m 600 "$root/dev/console" c 5 1; fi
(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 >"$work/initramfs.gz"

console=$work/console.log
timeout --kill-after=10 "${PLECTREL_VM_TIMEOUT:-900}" qemu-system-x86_64 \
  -accel "${PLECTREL_VM_ACCEL:-tcg}" -nodefaults -no-reboot -display none -m 512 -smp 2 \
  -kernel "$kernel" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 panic=-1 loglevel=1 -- $chords" -serial "file:$console"
tr -d '\r' <"$console" | grep -a '^GUEST ' | sed 's/^GUEST //'
