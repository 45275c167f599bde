#!/usr/bin/env bash
# usage: tools/release.sh [DIST_DIR]
# Builds a release of the committed sources (HEAD) into DIST_DIR (default dist/), never from the
# working files: the source tarball is `git archive` of HEAD, and everything else is built from
# that tarball unpacked: the Debian package (dpkg-buildpackage, its unit tests, lintian), the
# Windows zip and installer (mingw-w64 cross build, makensis), and SHA256SUMS over all four.
# Refuses to run with uncommitted changes to tracked files, which the release would not hold.
# The Debian package and the Windows build run side by side, each on all cores (PLECTREL_JOBS);
# PLECTREL_WERROR=ON makes warnings of the Windows build errors (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
dist=$(realpath -m "${1:-$top/dist}")
jobs=${PLECTREL_JOBS:-$(nproc)}

fail() { echo "release: $*" >&2; exit 1; }

for tool in git dpkg-buildpackage lintian cmake x86_64-w64-mingw32-g++ makensis sha256sum; do
  command -v $tool >/dev/null || fail "$tool not found (tools/apt-packages.txt lists the packages)"
done
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  fail "uncommitted changes to tracked files: commit them first, a release is built from HEAD"
version=$(sed -n 's/^project(plectrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt"
name=plectrel-$version
arch=$(dpkg --print-architecture)

rm -rf "$dist"
work=$dist/work
mkdir -p "$work"

echo "== source tarball"
git archive --format=tar --prefix="$name/" HEAD | gzip -n >"$dist/$name.tar.gz"
tar -xzf "$dist/$name.tar.gz" -C "$work"
src=$work/$name

# The Windows program builds while the Debian package does; its release waits for the chart.
echo "== Windows build (in the background)"
windows_build() {
  cmake -S "$src" -B "$work/windows" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPLECTREL_BUILD_TESTS=OFF -DPLECTREL_BUILD_BENCHMARKS=OFF \
    -DPLECTREL_WERROR="${PLECTREL_WERROR:-OFF}" && cmake --build "$work/windows" -j "$jobs"
}
windows_build >"$work/windows.log" 2>&1 &
windows=$!

echo "== Debian package"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$work/deb.log" 2>&1 ||
  { tail -40 "$work/deb.log"; wait "$windows" || true; fail "dpkg-buildpackage failed (log: $work/deb.log)"; }
lintian --fail-on error,warning "$work/plectrel_${version}_${arch}.changes" ||
  { wait "$windows" || true; fail "lintian reports errors or warnings"; }
cp "$work/plectrel_${version}_${arch}.deb" "$dist/"

echo "== Windows zip and installer"
wait "$windows" || { tail -40 "$work/windows.log"; fail "Windows build failed"; }
# The chart is drawn by the native driver of the Debian build: the same code as the Windows one.
bash "$src/packaging/windows/make_windows_release.sh" "$work/windows/src/plectrel.exe" \
  "$src/debian/build/keymaps/plec_defaults-chart.svg" "$version" "$work/windows-release"
cp "$work/windows-release/$name-windows.zip" "$work/windows-release/$name-setup.exe" "$dist/"

rm -rf "$work"
(cd "$dist" && sha256sum -- *.tar.gz *.deb *.zip *.exe >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "== release $version in $dist"
cat "$dist/SHA256SUMS"
