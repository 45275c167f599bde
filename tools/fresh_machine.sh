#!/usr/bin/env bash
# usage: tools/fresh_machine.sh [WORK_DIR]
# The README's commands on a fresh machine: a minimal Debian root (debootstrap --variant=minbase,
# below WORK_DIR, default build-fresh/) gets git and nothing else, clones the commit checked out
# here (HEAD; uncommitted changes stay out, as they would for anyone cloning), and runs
# tools/demo.sh, then tools/setup.sh, then the build CI makes (the "ci" preset: every optional
# part required, warnings as errors; unoptimised, see below). A package the build or the tests
# need that no install list names fails here, where a machine that happens to have it would
# hide it.
#
# The root uses the Debian mirror and suites this machine's apt uses (/etc/apt/sources.list*).
# Needs root (debootstrap, chroot, mount). Nothing is installed on this machine itself.
#
# What the archive sent last time is kept in PLECTREL_FRESH_CACHE (default
# /var/cache/plectrel-fresh): the .deb files debootstrap and the root's apt fetched, and the
# root's package lists. They only save the download: debootstrap and apt check every file
# against the archive's signed index, fetch what is missing or changed, and install as on any
# machine, so a package no install list names is still missing in the root. After a run that
# passed, the cache holds the packages the root has installed, and nothing older.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
work=$(realpath -m "${1:-$source/build-fresh}")

fail() { echo "fresh machine: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot)"
command -v debootstrap >/dev/null || fail "debootstrap not found (tools/apt-packages.txt lists it)"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || fail "no VERSION_CODENAME in /etc/os-release"

# "URI SUITE" for every source of this machine's apt that serves SUITE, SUITE-updates or
# SUITE-security with the main component, from one-line (.list) and deb822 (.sources) files.
debian_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -E 's/#.*//; s/\[[^]]*\]//' "$file" | awk '$1 == "deb" { for (i = 4; i <= NF; i++)
      if ($i == "main") { print $2, $3; break } }'
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # One paragraph a source; a URI line and a Suites line may each list several.
    awk 'function flush() { if (types ~ /(^| )deb( |$)/ && comps ~ /(^| )main( |$)/) {
           n = split(uris, u, " "); m = split(suites, s, " ")
           for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j] }
         types = uris = suites = comps = "" }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         { key = tolower($1); $1 = "" }
         key == "types:" { types = $0 } key == "uris:" { uris = $0 }
         key == "suites:" { suites = $0 } key == "components:" { comps = $0 }
         END { flush() }' "$file"
  done | awk -v suite="$suite" '$2 == suite || $2 == suite "-updates" || $2 == suite "-security"'
}
sources=$(debian_sources | awk '!seen[$0]++')
mirror=$(awk -v suite="$suite" '$2 == suite { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || fail "no source for $suite with main in /etc/apt/sources.list*"

root=$work/root
cache=$(realpath -m "${PLECTREL_FRESH_CACHE:-/var/cache/plectrel-fresh}")
mkdir -p "$cache/debs" "$cache/lists" || fail "cannot make the download cache $cache"
# The root's kernel file systems, unmounted before anything below WORK_DIR is removed.
unmount_root() {
  local mount
  for mount in "$root/dev/pts" "$root/proc"; do
    if mountpoint -q "$mount" 2>/dev/null; then umount "$mount" || umount -l "$mount"; fi
  done
}
# The cache only saves downloads: a cache that cannot be read or written (another run using it
# at the same moment, a full disk) costs time, never the run.
#
# What the root's apt fetched goes to the cache, also when a later step fails: hard links where
# the cache is on the same file system, copies elsewhere.
keep_downloads() {
  local archives=$root/var/cache/apt/archives lists=$root/var/lib/apt/lists file new
  [ -d "$archives" ] || return 0
  for file in "$archives"/*.deb; do
    [ -f "$file" ] && [ ! -e "$cache/debs/${file##*/}" ] || continue
    ln "$file" "$cache/debs/" 2>/dev/null || cp "$file" "$cache/debs/" || true
  done
  [ -f "$lists/lock" ] || return 0
  new=$(mktemp -d "$cache/lists.new.XXXXXX") || return 0
  find "$lists" -maxdepth 1 -type f ! -name lock -exec cp -t "$new" {} + &&
    rm -rf "$cache/lists" && mv "$new" "$cache/lists" || rm -rf "$new"
}
# The root's seed from the cache: debootstrap finds its packages there itself (--cache-dir).
seed_apt_from_cache() {
  local file
  for file in "$cache/debs"/*.deb; do
    [ -f "$file" ] || continue
    ln "$file" "$root/var/cache/apt/archives/" 2>/dev/null ||
      cp "$file" "$root/var/cache/apt/archives/" 2>/dev/null || true
  done
  find "$cache/lists" -maxdepth 1 -type f -exec cp -t "$root/var/lib/apt/lists" {} + 2>/dev/null ||
    true
}
# After a run that passed: the cache keeps the packages the root has installed, the versions it
# has, and lets the others go (older versions, packages no longer needed).
prune_cache() {
  local installed file
  installed=$(in_root dpkg-query -W -f '${Package}_${Version}_${Architecture}.deb\n' |
    sed 's/:/%3a/') || return 0
  for file in "$cache/debs"/*.deb; do
    [ -f "$file" ] || continue
    grep -qxF "${file##*/}" <<<"$installed" || rm -f "$file"
  done
}
kept=no
finish() {
  [ "$kept" = yes ] || keep_downloads || true
  unmount_root
}
trap finish EXIT
unmount_root
rm -rf --one-file-system "$work"
mkdir -p "$work"
log=$work/log
: >"$log"

started=$(date +%s)
step_started=$started
step() {
  local now
  now=$(date +%s)
  [ -z "${step_name:-}" ] || echo "   $((now - step_started)) s"
  step_name=$1 step_started=$now
  echo "== fresh machine: $1" | tee -a "$log"
}
# Runs a command, its output to the log; on failure shows the end of the log and stops.
logged() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 60 "$log" >&2
    fail "$step_name failed (all of it in $log)"
  fi
}
in_root() {
  chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 TERM=dumb \
    "$@" </dev/null
}

step "debootstrap --variant=minbase $suite from $mirror"
# A root thrown away after the run: dpkg need not wait for every file to reach the disk (as
# build roots do; what it installs is the same). In place before debootstrap, whose dpkg in the
# root reads it too.
mkdir -p "$root/etc/dpkg/dpkg.cfg.d"
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
logged debootstrap --variant=minbase --cache-dir="$cache/debs" "$suite" "$root" "$mirror"
# As on an installed machine: the same suites as here, proc, and pseudo-terminals of its own.
awk '{ print "deb", $1, $2, "main" }' <<<"$sources" >"$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
ln -sf pts/ptmx "$root/dev/ptmx"
# No daemon is started by a package installed into the root (the standard file for a chroot).
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# The root boots no kernel, not even the one the VM test needs (that test makes an initramfs
# of its own), so the kernel's package makes no initramfs here: it would make it twice, in its postinst and
# in the trigger of initramfs-tools, most of a minute each. Its files install as anywhere.
in_root dpkg-divert --quiet --local --rename --divert /usr/sbin/update-initramfs.distrib \
  --add /usr/sbin/update-initramfs
printf '#!/bin/sh\necho "update-initramfs: not in a root that boots no kernel"\n' \
  >"$root/usr/sbin/update-initramfs"
chmod 755 "$root/usr/sbin/update-initramfs"
seed_apt_from_cache

step "apt-get install git, and nothing else"
logged in_root apt-get update
logged in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends git

step "git clone of HEAD ($(git rev-parse --short HEAD))"
git init -q --bare "$root/srv/plectrel.git"
git push -q "$root/srv/plectrel.git" HEAD:refs/heads/under-test
logged in_root git clone -q -b under-test /srv/plectrel.git /root/plectrel

# The commands a new user types, at the top of the clone.
in_clone() { in_root bash -c 'cd /root/plectrel && "$@"' bash "$@"; }

step "tools/demo.sh"
logged in_clone tools/demo.sh
grep -q "Hello, world" "$log" || { tail -n 40 "$log" >&2; fail "the demo did not type Hello, world"; }

step "tools/setup.sh"
logged in_clone tools/setup.sh

# Every target of the "ci" preset, built and linked against what the two commands installed.
# Without optimisation or debug information (CMAKE_BUILD_TYPE=None, as Debian's own CMake
# builds name it): a third of the compiler's time, and the same headers, libraries and tools;
# what the optimiser warns about is the ordinary build's business, on this machine.
step "the build: dpkg-checkbuilddeps, cmake --preset ci, cmake --build --preset ci"
logged in_clone dpkg-checkbuilddeps
logged in_clone cmake --preset ci -DCMAKE_BUILD_TYPE=None
logged in_clone cmake --build --preset ci -j "$(nproc)"

step "done"
keep_downloads || true
kept=yes
prune_cache || true
echo "fresh machine: demo, setup and build passed in $(($(date +%s) - started)) s"
