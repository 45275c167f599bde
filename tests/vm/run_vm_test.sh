#!/usr/bin/env bash
# Host side of the VM test: builds an initramfs (the static guest program as /init, plectrel
# with its shared libraries, the evdev and uinput modules, the case file), boots the system's
# Debian kernel in QEMU with it, and compares what the guest read from plectrel's virtual
# device with the case's "expect:" section, and what a program on the kernel console read
# (typed through the console's default keymap) with "Hello, world", and the paper tape
# (--tape) written beside that typing with the chord and what it typed; and plectrel on the
# guest's second UART, which uart_host.py drives at 2400 baud: the probe with noise, typing,
# silence with a key held, typing again.
#
# usage: run_vm_test.sh PLECTREL GUEST CASE WORKDIR
# Exit status 0 passed, 1 failed, 77 skipped (something the test needs is not installed).
set -euo pipefail

plectrel=$1 guest=$2 case_file=$3 work=$4
vm_timeout=${PLECTREL_VM_TIMEOUT:-240}

skip() { echo "SKIP: $*"; exit 77; }
die() { echo "FAIL: $*"; exit 1; }
# shellcheck source-path=SCRIPTDIR source=guest_root.sh
source "$(dirname "$0")/guest_root.sh"

command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 not found (Debian: qemu-system-x86)"
command -v cpio >/dev/null || skip "cpio not found"
command -v gzip >/dev/null || skip "gzip not found"

find_kernel_with_input_modules ||
  skip "no readable /boot/vmlinuz-* with uinput and evdev modules (Debian: linux-image-amd64)"
make_guest_root "$work"
copy_input_modules "$modules" "$root" skip die

# plectrel as it is installed, with the shared libraries it was linked with.
cp "$plectrel" "$root/bin/plectrel"
copy_shared_libraries "$plectrel" "$root"
# libxkbcommon, which plectrel loads only for a layout, as the package's dependency brings it.
xkb_library=$(ldconfig -p | awk '$1 == "libxkbcommon.so.0" && /x86-64/ && !found { found = $NF } END { print found }')
[ -n "$xkb_library" ] || skip "libxkbcommon.so.0 not found (Debian: libxkbcommon0)"
cp -L --parents "$xkb_library" "$root"
cp "$guest" "$root/init"
cp "$case_file" "$root/vm.case"
# The kernel's own initramfs normally brings /dev/console; make sure of it where we can.
if [ "$(id -u)" -eq 0 ]; then mknod -m 600 "$root/dev/console" c 5 1; fi
(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 >"$work/initramfs.gz"

# Plain emulation by default: it boots in seconds, and KVM inside a virtual machine (as CI
# machines often are) may hang instead of failing. PLECTREL_VM_ACCEL=kvm asks for KVM.
accel=(-accel "${PLECTREL_VM_ACCEL:-tcg}")
console=$work/console.log
echo "booting $kernel (${accel[*]})"
status=0
# The guest's second 16550 (/dev/ttyS1) is the keyboard's port: its host end is uart_host.py,
# which plays the keyboard at 2400 baud on the guest's orders.
command -v python3 >/dev/null || skip "python3 not found"
uart_socket=$work/uart.sock
python3 "$(dirname "$0")/uart_host.py" "$uart_socket" &
uart_host=$!
for _ in $(seq 100); do [ -S "$uart_socket" ] && break; sleep 0.05; done
[ -S "$uart_socket" ] || die "the UART's host end did not start"
timeout --kill-after=10 "$vm_timeout" qemu-system-x86_64 "${accel[@]}" -nodefaults -no-reboot \
  -display none -m 512 -smp 2 -kernel "$kernel" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 panic=-1 loglevel=1" -serial "file:$console" \
  -chardev "socket,id=keyboard,path=$uart_socket" -serial chardev:keyboard || status=$?
kill "$uart_host" 2>/dev/null || true
wait "$uart_host" 2>/dev/null || true
tr -d '\r' <"$console" >"$work/console.txt"
guest_lines=$(grep -a '^GUEST ' "$work/console.txt" | sed 's/^GUEST //' || true)
show_console() { echo "---- console (last 60 lines) ----"; tail -n 60 "$work/console.txt"; }
[ "$status" -eq 0 ] || { show_console; die "qemu ended with status $status (124: timed out after ${vm_timeout}s)"; }
if grep -q '^FAIL ' <<<"$guest_lines"; then show_console; die "$(grep '^FAIL ' <<<"$guest_lines")"; fi
for needed in "CHECK missing-module ok" "CHECK permission ok" "NUMLOCK on before start" \
  "NUMLOCK off after start" "EXIT replay 0" "CONSOLE Hello, world" "TAPE 0 0L00  Hello,{SPACE}world" \
  "UART probe and typing ok" "UART noise ok" "UART silence ok" "UART resume ok" \
  "UART messages ok, exit 0" "DONE"; do
  grep -qxF "$needed" <<<"$guest_lines" || { show_console; die "the guest did not report \"$needed\""; }
done

sed -n '/^expect:$/,$p' "$case_file" | sed '1d' | grep -v '^#' | grep -v '^$' >"$work/expected.txt"
failed=0
for mode in replay port; do
  sed -n "/^BEGIN $mode\$/,/^END $mode\$/p" <<<"$guest_lines" | sed '1d;$d' >"$work/$mode.txt"
  if diff -u "$work/expected.txt" "$work/$mode.txt" >"$work/$mode.diff"; then
    echo "$mode: $(wc -l <"$work/expected.txt") frames as expected"
  else
    echo "$mode: the frames differ (expected, then what the device sent):"
    cat "$work/$mode.diff"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || die "the virtual device did not send what was expected"
echo "passed"
