# shellcheck shell=bash
# The root of a guest's initramfs, for the scripts that boot the system's kernel in QEMU
# (run_vm_test.sh, bench/vm/run_vm_latency.sh): sourced, it defines functions and runs nothing.
# Where something is missing or wrong the functions call the failure command they are given
# (the test skips, the benchmark stops), so each script keeps its own way of failing.

# Sets `kernel` and `modules` to the newest installed kernel whose modules include uinput and
# evdev, and its module folder; fails (status 1) when there is none.
find_kernel_with_input_modules() {
  local candidate version dir
  kernel="" modules=""
  for candidate in $(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V); do
    version=${candidate#/boot/vmlinuz-}
    dir=/lib/modules/$version
    [ -r "$candidate" ] && [ -f "$dir/modules.dep" ] || continue
    if grep -qE '/(uinput|evdev)\.ko' "$dir/modules.dep"; then kernel=$candidate modules=$dir; fi
  done
  [ -n "$kernel" ]
}

# make_guest_root WORKDIR: a fresh WORKDIR with the root's folders; sets `root` to WORKDIR/root.
make_guest_root() {
  rm -rf "$1"
  mkdir -p "$1/root"/{bin,dev,proc,sys,tmp,lib/modules}
  root=$1/root
}

# copy_shared_libraries PROGRAM ROOT: the shared libraries PROGRAM was linked with (and the dynamic
# linker) into ROOT at their own paths; nothing for a statically linked program, which ldd
# reports as "not a dynamic executable" with a failure status.
copy_shared_libraries() {
  local program=$1 root=$2 listing library
  listing=$(ldd "$program" 2>/dev/null) || return 0
  while read -r library; do
    cp -L --parents "$library" "$root"
  done < <(grep -oE '/[^ ]+' <<<"$listing")
}

# copy_input_modules MODULES ROOT MISSING FAULT: evdev and uinput from the module folder MODULES
# into ROOT/lib/modules, uncompressed: the guest loads them with finit_module and no
# decompressor. MISSING is called with the message when a module or a decompressor is not
# installed, FAULT when the modules cannot be used.
copy_input_modules() {
  local modules=$1 root=$2 missing=$3 fault=$4 name line file deps
  for name in evdev uinput; do
    line=$(grep -E "/$name\.ko(\.[a-z]+)?:" "$modules/modules.dep" | head -n1)
    [ -n "$line" ] || "$missing" "no $name module in $modules"
    file=$modules/${line%%:*}
    deps=${line#*:}
    [ -z "${deps// /}" ] || "$fault" "$name needs other modules ($deps); the guest loads only evdev and uinput"
    case $file in
      *.ko) cp "$file" "$root/lib/modules/$name.ko" ;;
      *.ko.xz) command -v xz >/dev/null || "$missing" "xz not found (Debian: xz-utils)"; xz -dc "$file" >"$root/lib/modules/$name.ko" ;;
      *.ko.zst) command -v zstd >/dev/null || "$missing" "zstd not found"; zstd -dcq "$file" >"$root/lib/modules/$name.ko" ;;
      *.ko.gz) gzip -dc "$file" >"$root/lib/modules/$name.ko" ;;
      *) "$fault" "unknown module file $file" ;;
    esac
  done
}
