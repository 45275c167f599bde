#!/usr/bin/env bash
# usage: deb_package_test.sh SOURCE_DIR WORK_DIR
# The Debian package: PLECTREL_DEB names one built already (tools/test.sh hands over the
# release's, so the package is built once a run); without it the package is built here from the
# sources as they are. A package of a lower version, standing in for the previous release, is
# made from it by dpkg-deb (the same files, a lower version, its program marked at the end so
# that the upgrade can be seen to replace it). The test checks the package with lintian and
# where its files land, then drives dpkg inside a minimal Debian root made under WORK_DIR:
# install the previous package, edit the keymap, upgrade, enable the service, reinstall, remove,
# purge (nothing is left: not the keymap, not the link that enabled the service). Nothing is
# installed on the build machine itself. The mirror is PLECTREL_DEBIAN_MIRROR (default
# deb.debian.org).
# Exit status 0 passed, 1 failed, 77 skipped.
set -euo pipefail
source=$(cd "$1" && pwd) work=$2
mirror=${PLECTREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=${PLECTREL_DEBIAN_SUITE:-bookworm}

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "the throwaway root needs root (debootstrap, chroot)"
tools="dpkg-deb lintian debootstrap"
[ -n "${PLECTREL_DEB:-}" ] || tools="$tools dpkg-buildpackage dh"
for tool in $tools; do
  command -v $tool >/dev/null || skip "$tool not found"
done

if [ -n "${PLECTREL_DEB:-}" ]; then
  [ -f "$PLECTREL_DEB" ] || fail "PLECTREL_DEB: no $PLECTREL_DEB"
  given_deb=$(realpath "$PLECTREL_DEB")
fi
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
cd "$work"

# What the package is built from: the files git knows of (tracked, or new and not ignored), so
# build folders, dist/ and editor files of the checkout stay out; outside git, everything but
# those.
copy_sources() {
  mkdir -p "$1"
  if git -C "$source" rev-parse --show-toplevel >/dev/null 2>&1; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
      (cd "$source" && tar --null -T - -cf - 2>/dev/null || true) | tar -xf - -C "$1"
  else
    tar -C "$source" --exclude='./build*' --exclude=./dist --exclude=./debian/build -cf - . |
      tar -xf - -C "$1"
  fi
}

# The root comes first, in the background: the mirror and the compiler work side by side.
# systemd, for "systemctl enable" (offline: nothing runs in the root).
debootstrap --variant=minbase --include=libevdev2,libxkbcommon0,systemd "$suite" root "$mirror" \
  >debootstrap.log 2>&1 &
bootstrap=$!

arch=$(dpkg --print-architecture)
if [ -n "${PLECTREL_DEB:-}" ]; then
  cp "$given_deb" .
  deb=$(basename "$given_deb")
  version=$(dpkg-deb -f "$deb" Version)
  lint_target=$deb
else
  copy_sources current
  version=$(cd current && dpkg-parsechangelog -S Version)
  (cd current && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
    >build-current.log 2>&1 || { tail -40 build-current.log; fail "dpkg-buildpackage failed"; }
  deb=plectrel_${version}_${arch}.deb
  lint_target=plectrel_${version}_${arch}.changes
fi
[ -f "$deb" ] || fail "no $deb"
[ "$version" = "$(sed -n '1s/^plectrel (\([^)]*\)).*/\1/p' "$source/debian/changelog")" ] ||
  fail "$deb is not the version of debian/changelog"

echo "== lintian"
lintian --fail-on error,warning --pedantic --info "$lint_target" >lintian.log 2>&1 ||
  { cat lintian.log; fail "lintian reports errors or warnings"; }
cat lintian.log

echo "== where the files are"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' >contents.txt
for path in /usr/bin/plectrel /usr/bin/plectrel-sim \
  /usr/share/man/man1/plectrel.1.gz /usr/share/man/man1/plectrel-sim.1.gz \
  /usr/lib/udev/rules.d/60-plectrel-uinput.rules /lib/systemd/system/plectrel.service \
  /etc/plectrel/plec_defaults.ini /etc/default/plectrel /usr/share/doc/plectrel/copyright \
  /usr/share/doc/plectrel/examples/example.ini /usr/share/doc/plectrel/examples/demo.sim \
  /usr/share/doc/plectrel/LICENSE /usr/share/doc/plectrel/plec_defaults-chart.svg \
  /usr/share/doc/plectrel/README.md.gz /usr/share/doc/plectrel/NEWS.md.gz \
  /usr/share/doc/plectrel/keymap.md.gz; do
  grep -qx "$path" contents.txt || fail "$path is not in the package"
done
# Nothing under /usr/local, /lib (merged /usr) but the unit (where bookworm's debhelper finds
# it), or a build folder's name.
if grep -vE '^/lib/(systemd/(system/.*)?)?$' contents.txt | grep -E '^/(usr/local|lib|bin|sbin)/|/build'; then
  fail "files out of place"
fi
dpkg-deb -e "$deb" control
grep -qx /etc/plectrel/plec_defaults.ini control/conffiles || fail "the keymap is not a conffile"
grep -qx /etc/default/plectrel control/conffiles || fail "/etc/default/plectrel is not a conffile"
# The program loads libxkbcommon when a layout is named, so shlibs does not see it.
grep -qE '^Depends:.*\blibxkbcommon0\b' control/control ||
  fail "the package does not depend on libxkbcommon0 (loaded at run time for a layout)"
# The maintainer scripts debhelper writes for the unit, and the trigger of the udev rule.
grep -q "deb-systemd-helper update-state 'plectrel.service'" control/postinst ||
  fail "postinst does not record the unit (dh_installsystemd found no unit)"
grep -q "systemctl --system daemon-reload" control/postinst || fail "postinst does not reload systemd"
grep -q "deb-systemd-invoke stop 'plectrel.service'" control/prerm || fail "prerm does not stop the service"
grep -q "systemctl --system daemon-reload" control/postrm || fail "postrm does not reload systemd"
grep -q "deb-systemd-helper purge 'plectrel.service'" control/postrm ||
  fail "postrm does not remove the unit's links on purge"
grep -q "udevadm trigger --action=change --sysname-match=uinput" control/postinst ||
  fail "postinst does not trigger the udev rule"

echo "== the previous version"
previous=0.9.0
dpkg --compare-versions "$previous" lt "$version" || fail "$previous is not below $version"
dpkg-deb -x "$deb" current-files
dpkg-deb -R "$deb" previous-files
sed -i "s/^Version: .*/Version: $previous/" previous-files/DEBIAN/control
# The previous program: the same bytes and a mark after them (the loader reads no further).
printf 'plectrel %s\n' "$previous" >>previous-files/usr/bin/plectrel
sed -i "s#^[0-9a-f]*  usr/bin/plectrel\$#$(cd previous-files && md5sum usr/bin/plectrel)#" \
  previous-files/DEBIAN/md5sums
(cd previous-files && md5sum --quiet -c DEBIAN/md5sums) || fail "the previous package's md5sums"
dpkg-deb --root-owner-group -b previous-files plectrel_${previous}_${arch}.deb >/dev/null ||
  fail "dpkg-deb of $previous failed"
cmp -s previous-files/usr/bin/plectrel current-files/usr/bin/plectrel &&
  fail "the previous program is not told apart from the current one"

echo "== the throwaway root"
wait $bootstrap || { tail -20 debootstrap.log; fail "debootstrap from $mirror failed"; }
cp "$deb" plectrel_${previous}_${arch}.deb root/tmp/
in_root() { chroot root env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@" </dev/null; }
# Every file of the root but the ones dpkg and the logs change, to see that a purge leaves
# nothing behind.
list_root() {
  (cd root && find . -xdev \( -path ./var/lib/dpkg -o -path ./var/log -o -path ./var/cache \
    -o -path ./tmp -o -path ./proc -o -path ./run \) -prune -o -print | sort)
}
# udev as the postinst sees it on a running system (/run/udev), with a udevadm that notes its
# arguments; the root has no udev of its own.
mkdir -p root/run/udev
printf '#!/bin/sh\necho "$*" >>/tmp/udevadm.log\n' >root/usr/sbin/udevadm
chmod 755 root/usr/sbin/udevadm
list_root >root-before.txt
keymap=root/etc/plectrel/plec_defaults.ini

in_root dpkg -i /tmp/plectrel_${previous}_${arch}.deb >dpkg.log 2>&1 || { cat dpkg.log; fail "install of $previous"; }
cmp -s root/usr/bin/plectrel previous-files/usr/bin/plectrel || fail "the program is not $previous's"
in_root dpkg-query -W -f='${Version}' plectrel | grep -qx "$previous" || fail "$previous is not installed"
in_root plectrel --version >/dev/null || fail "the program of $previous does not run"

# The user edits the installed keymap; upgrades keep the edit.
echo "0 000L = ENTER" >>"$keymap"
edited=$(sha256sum <"$keymap")

in_root dpkg -i /tmp/$deb >>dpkg.log 2>&1 || { cat dpkg.log; fail "upgrade to $version"; }
cmp -s root/usr/bin/plectrel current-files/usr/bin/plectrel || fail "the upgrade did not replace the program"
[ "$(in_root plectrel --version)" = "plectrel $version" ] || fail "plectrel --version is not $version"
grep -qx "trigger --action=change --sysname-match=uinput" root/tmp/udevadm.log ||
  { cat root/tmp/udevadm.log; fail "the install did not trigger the udev rule"; }
grep -qx 'EnvironmentFile=-/etc/default/plectrel' root/lib/systemd/system/plectrel.service ||
  fail "the unit does not read /etc/default/plectrel"
grep -qx 'PLECTREL_OPTIONS=""' root/etc/default/plectrel || fail "/etc/default/plectrel sets no PLECTREL_OPTIONS"

# The user enables the service (systemctl works offline in the root); a purge takes the link.
enabled=root/etc/systemd/system/multi-user.target.wants/plectrel.service
in_root systemctl enable plectrel.service >>dpkg.log 2>&1 || { cat dpkg.log; fail "systemctl enable"; }
[ -L "$enabled" ] || fail "systemctl enable made no link"
[ "$(sha256sum <"$keymap")" = "$edited" ] || fail "the upgrade overwrote the edited keymap"
in_root plectrel --check --output trace >check.log 2>&1 || { cat check.log; fail "--check of the installed keymap"; }
grep -q ", 0 lines rejected" check.log || { cat check.log; fail "the installed keymap has rejected lines"; }
# A layout: libxkbcommon, which the program loads only then, and the XKB data are there.
in_root plectrel --check --layout us >layout.log 2>&1 ||
  { cat layout.log; fail "--check --layout us in the root (libxkbcommon0 and xkb-data)"; }
in_root plectrel-sim --version | grep -qx "plectrel-sim $version" || fail "plectrel-sim does not run"
in_root man -w plectrel >/dev/null 2>&1 || [ -f root/usr/share/man/man1/plectrel.1.gz ] || fail "no man page"

in_root dpkg -i /tmp/$deb >>dpkg.log 2>&1 || { cat dpkg.log; fail "reinstall of $version"; }
[ "$(sha256sum <"$keymap")" = "$edited" ] || fail "the reinstall overwrote the edited keymap"

in_root dpkg -r plectrel >>dpkg.log 2>&1 || { cat dpkg.log; fail "remove"; }
[ ! -e root/usr/bin/plectrel ] || fail "remove left the program"
[ "$(sha256sum <"$keymap")" = "$edited" ] || fail "remove took the edited keymap (a conffile stays until purge)"
in_root dpkg-query -W -f='${db:Status-Abbrev}' plectrel | grep -q '^rc' || fail "not in the removed state"

in_root dpkg -P plectrel >>dpkg.log 2>&1 || { cat dpkg.log; fail "purge"; }
[ ! -e "$keymap" ] || fail "purge left the keymap"
[ ! -L "$enabled" ] || fail "purge left the link of systemctl enable"
[ ! -e root/etc/default/plectrel ] || fail "purge left /etc/default/plectrel"
list_root >root-after.txt
if ! diff root-before.txt root-after.txt >root-diff.txt; then
  cat root-diff.txt
  fail "the purge left the root changed"
fi
echo "passed: install $previous, upgrade to $version, enable, reinstall, remove, purge"
