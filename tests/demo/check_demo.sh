#!/usr/bin/env bash
# usage: check_demo.sh SOURCE_DIR WORK_DIR
# tools/demo.sh on a machine that has the compiler but not the libraries. Shims first in PATH
# hide libevdev-dev and libxkbcommon-dev from dpkg-query and pkg-config until a fake apt-get,
# which records what it is asked, "installs" them (from then on the shims hand every question to
# the real tools). The demo must ask for exactly those two, say so, build, and show the paper
# tape, the text the chords typed and next steps that work as written. Nothing is really
# installed or removed.
set -euo pipefail
source=$1 work=$2
[ -n "$source" ] && [ -n "$work" ] || { echo "usage: check_demo.sh SOURCE_DIR WORK_DIR"; exit 2; }

fail() { echo "FAIL: $*"; exit 1; }

real_dpkg_query=$(command -v dpkg-query) || { echo "SKIP: no dpkg-query"; exit 77; }
real_pkg_config=$(command -v pkg-config) || { echo "SKIP: no pkg-config"; exit 77; }
rm -rf "$work"
mkdir -p "$work/bin"
shims=$work/bin

cat >"$shims/dpkg-query" <<SHIM
#!/usr/bin/env bash
package=\${*: -1}
if [ ! -e "$work/installed" ] && { [ "\$package" = libevdev-dev ] || [ "\$package" = libxkbcommon-dev ]; }; then
  echo "dpkg-query: no packages found matching \$package" >&2
  exit 1
fi
exec "$real_dpkg_query" "\$@"
SHIM
cat >"$shims/pkg-config" <<SHIM
#!/usr/bin/env bash
if [ ! -e "$work/installed" ]; then
  for arg in "\$@"; do
    case "\$arg" in libevdev* | xkbcommon*) exit 1 ;; esac
  done
fi
exec "$real_pkg_config" "\$@"
SHIM
cat >"$shims/apt-get" <<SHIM
#!/usr/bin/env bash
echo "\$*" >>"$work/apt-get.log"
if [ "\$1" = install ]; then touch "$work/installed"; fi
SHIM
cat >"$shims/sudo" <<'SHIM'
#!/usr/bin/env bash
exec "$@"
SHIM
chmod +x "$shims/dpkg-query" "$shims/pkg-config" "$shims/apt-get" "$shims/sudo"

# The shims hide what they should, and only until the "installation".
if PATH="$shims:$PATH" pkg-config --exists libevdev; then fail "the pkg-config shim does not hide libevdev"; fi
PATH="$shims:$PATH" pkg-config --exists zlib || true

# Every package the demo checks is one the machine set-up installs.
packages=$(sed -n 's/^build_packages=(\(.*\))$/\1/p' "$source/tools/demo.sh")
[ -n "$packages" ] || fail "no build_packages in tools/demo.sh"
for package in $packages; do
  grep -qx "$package" "$source/tools/apt-packages.txt" || fail "$package is not in tools/apt-packages.txt"
done

status=0
PATH="$shims:$PATH" DEMO_BUILD_DIR="$work/build" \
  "$source/tools/demo.sh" --trace </dev/null >"$work/demo.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/demo.out"; fail "the demo ended with status $status"; }

expected_log="update
install -y --no-install-recommends libevdev-dev libxkbcommon-dev"
[ "$(cat "$work/apt-get.log")" = "$expected_log" ] ||
  { cat "$work/apt-get.log"; fail "apt-get was not asked for exactly the two missing packages"; }
grep -qx "== Installing what is missing with apt-get: libevdev-dev libxkbcommon-dev " "$work/demo.out" ||
  { cat "$work/demo.out"; fail "the demo did not say what it installs"; }
# The paper tape first (chords in the keymap's notation and what they typed), then the text
# typed, then the next steps.
line_of() { grep -nxF -- "$1" "$work/demo.out" | head -n 1 | cut -d: -f1; }
tape=$(line_of "SHIFT 00L0  H")
repeated=$(line_of "FUNC 000L  !")
enter=$(line_of "0 000R  {ENTER}")
text=$(line_of "Hello, world!!!")
steps=$(line_of "== Next steps")
for found in tape repeated enter text steps; do
  [ -n "${!found}" ] || { cat "$work/demo.out"; fail "the demo shows no $found line"; }
done
[ "$tape" -lt "$text" ] && [ "$enter" -lt "$text" ] && [ "$text" -lt "$steps" ] ||
  { cat "$work/demo.out"; fail "the tape, the text and the next steps are not in that order"; }
[ "$(grep -c -xF "FUNC 000L  !" "$work/demo.out")" -eq 3 ] ||
  { cat "$work/demo.out"; fail "the tape does not show the repeated chord three times"; }

# The next steps name this build's programs, and each works as written (the files it would
# write go to the work folder instead, the trainer's progress too).
sed -n '/^== Next steps$/,$p' "$work/demo.out" | sed -n 's/^  \([^ ].*\)$/\1/p' >"$work/steps"
[ "$(wc -l <"$work/steps")" -eq 4 ] || { cat "$work/demo.out"; fail "not four next-step commands"; }
grep -q -- "^$work/build/src/plectrel .*--which " "$work/steps" || fail "no --which step with this build"
grep -q -- "^$work/build/src/plectrel .*--chart " "$work/steps" || fail "no --chart step with this build"
grep -q -- "--train --replay " "$work/steps" || fail "no trainer step"
sed -i "s|chart.svg|$work/chart.svg|; s|practice.bin|$work/practice.bin|g" "$work/steps"
(cd "$source" && XDG_STATE_HOME="$work/state" bash -e "$work/steps") >"$work/steps.out" 2>&1 </dev/null ||
  { cat "$work/steps.out"; fail "the next steps do not work as written"; }
grep -q "^H  *SHIFT 00L0" "$work/steps.out" || { cat "$work/steps.out"; fail "--which did not show the chord of H"; }
[ -s "$work/chart.svg" ] || fail "--chart wrote no chart"
grep -q "Progress kept in $work/state/plectrel/" "$work/steps.out" ||
  { cat "$work/steps.out"; fail "the trainer did not run its session"; }
echo "passed"
