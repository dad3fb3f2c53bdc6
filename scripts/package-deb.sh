#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from this tree and writes it into dist/: installs
# the build dependencies that are missing, builds with dpkg-buildpackage in a
# copy of the tree (it writes beside the tree it builds), then checks the
# package with lintian, failing on any error or warning not overridden. The
# copy and the build's by-products stay in build-deb/.
# Usage: scripts/package-deb.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh package
if ! dpkg-checkbuilddeps 2>/dev/null; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get build-dep -y -qq --no-install-recommends "$root"
fi

version=$(dpkg-parsechangelog -S Version)
# Always the same place, so that a compiler cache finds its earlier work.
work=$root/build-deb
rm -rf "$work"
tree=$work/kalivue-$version
mkdir -p "$tree"
tar -C "$root" --exclude-vcs --exclude='./build*' --exclude=./dist --exclude=./demo --exclude=./screenshots \
  --exclude=./bench/results -cf - . | tar -C "$tree" -xf -

echo "== dpkg-buildpackage"
(cd "$tree" && dpkg-buildpackage -us -uc -b -j"$(nproc)")

echo "== lintian"
lintian --fail-on error,warning --info "$work"/kalivue_"$version"_*.changes

mkdir -p dist
rm -f dist/kalivue_*.deb dist/kalivue-dbgsym_*.deb
mv "$work"/*.deb dist/
echo "Package: $(ls dist/kalivue_"$version"_*.deb)"
