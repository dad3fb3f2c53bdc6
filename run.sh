#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the show in FOLDER (by default
# the demo folder). Without any display, the show runs on a virtual one and
# screenshots of it are saved.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

scripts/deps.sh run
# shellcheck source=scripts/compiler-cache.sh
. scripts/compiler-cache.sh
cmake -S . -B build-run -G Ninja -DKALIVUE_TESTS=OFF >/dev/null
cmake --build build-run -j"$(nproc)"

if [ $# -ge 1 ]; then
  folder=$(cd "$1" && pwd)
else
  build-run/tools/demo/kalivue-demo "$root/demo"
  folder=$root/demo
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec scripts/headless-show.sh "$root/build-run/src/app/kalivue" "$folder" "$root/screenshots" "${KALIVUE_HEADLESS_SECONDS:-20}"
fi
cd "$folder"
exec "$root/build-run/src/app/kalivue"
