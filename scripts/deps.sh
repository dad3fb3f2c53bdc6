#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kalivue needs that are not there yet.
# Usage: scripts/deps.sh run|test|bench|package
set -euo pipefail

build=(cmake ninja-build g++ pkg-config ccache qt6-base-dev libjpeg62-turbo-dev libgif-dev libsdl2-mixer-dev
       libheif-dev libwebp-dev libpng-dev libjxl-dev libtiff-dev liblcms2-dev
       libmpv-dev libgtest-dev xvfb xauth imagemagick librsvg2-bin
       libxcb-dpms0-dev libwayland-dev plasma-wayland-protocols libmicrohttpd-dev libqrencode-dev)
run=(fluid-soundfont-gm x11-apps qt6-translations-l10n qt6-wayland)
test=(timgm6mb-soundfont clang-format xdotool x11-apps libjpeg-turbo-progs clang libclang-rt-14-dev sox
      dbus-daemon dbus-bin libglib2.0-bin libbenchmark-dev libx11-dev libxext-dev libxtst-dev bc
      qt6-translations-l10n qt6-wayland weston libheif-examples libavif-bin webp libjxl-tools icc-profiles-free
      systemd xwayland x11-xserver-utils fuse3 python3-fusepy ffmpeg chromium curl iproute2)
bench=(feh nsxiv gnuplot-nox mpv)
# The Debian package: its build, its checks, and what the tests of the
# installed package use.
package=(dpkg-dev debhelper fakeroot lintian desktop-file-utils appstream man-db)

case "${1:-run}" in
  run) wanted=("${build[@]}" "${run[@]}") ;;
  test) wanted=("${build[@]}" "${test[@]}" "${package[@]}") ;;
  bench) wanted=("${build[@]}" "${test[@]}" "${bench[@]}") ;;
  package) wanted=("${build[@]}" "${package[@]}") ;;
  *) echo "usage: $0 run|test|bench|package" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
