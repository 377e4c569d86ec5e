#!/usr/bin/env bash
# Builds the Debian package orvgs_<version>_<arch>.deb with dpkg-buildpackage -b -us -uc, from a
# fresh copy of the source (nothing of an earlier build is reused) and building only what the
# package installs (debian/rules turns the tests, benchmarks and fuzz targets off).
# Output folder: $ORVGS_PACKAGE_DIR (default ./build-deb, emptied first); the build log is
# build.log there. The last line printed is the .deb's path.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${ORVGS_PACKAGE_DIR:-$here/build-deb}

version=$(sed -n 's/^project(orvgs VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
"$here/scripts/check-debian-control.sh" "$version"
# What debian/control's Build-Depends names (and build-essential) is installed when missing,
# through sudo when not root.
if ! command -v dpkg-checkbuilddeps >/dev/null || ! (cd "$here" && dpkg-checkbuilddeps 2>/dev/null); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "package: installing the build dependencies (apt-get build-dep)"
  { $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq --no-install-recommends "$here"; } \
    > /tmp/orvgs-build-dep.log 2>&1 ||
    { tail -n 30 /tmp/orvgs-build-dep.log >&2; echo "package: apt-get build-dep failed" >&2; exit 1; }
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

rm -rf "$out"
src="$out/src/orvgs-$version"
mkdir -p "$src"
# What a clone with the current changes holds: tracked files and new ones git does not ignore.
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$here" && git ls-files -z --cached --others --exclude-standard) |
    (cd "$here" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$src"
else
  tar -C "$here" --exclude='./build*' --exclude=./out -cf - . | tar -xf - -C "$src"
fi

echo "package: building orvgs $version for $arch in $src (log: $out/build.log)"
start=$(date +%s)
jobs=$(nproc)
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -b -us -uc) > "$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "package: dpkg-buildpackage failed" >&2
  exit 1
fi
echo "package: built in $(( $(date +%s) - start )) s"

# The package build's configure step found only what Build-Depends brings.
# (build-essential: the compiler and binutils, which every Debian build has without naming them)
{ "$here/scripts/check-debian-control.sh" --build-depends; echo build-essential; } \
  > "$out/build-depends.txt"
ORVGS_PACKAGE_LIST="$out/build-depends.txt" \
  "$here/scripts/check-packages.sh" "$src/obj-$triplet" | sed 's/^check-packages/package: Build-Depends/'

deb="$out/orvgs_${version}_${arch}.deb"
mv "$out/src/orvgs_${version}_${arch}.deb" "$deb"
mv "$out"/src/*.ddeb "$out"/src/*.changes "$out"/src/*.buildinfo "$out/" 2>/dev/null || true
dpkg-deb --info "$deb" | sed -n 's/^ \(Version\|Installed-Size\|Depends\):/package: \1:/p'
echo "$deb"
