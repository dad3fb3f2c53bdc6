#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What following a big tree costs while files come in: the real program on
# 100,000 JPEGs in 1,000 folders (--subfolders, on a private Xvfb), its CPU
# time over 20 s with nothing happening, with a picture synced into one
# folder every half second, and with a file of another kind rewritten there
# every half second. The show's own slides are in every figure alike.
#   bench/list/sync_cpu.sh BUILD_DIR [CACHE]   (CACHE: /tmp/kalivue-bench-list)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build dir}" && pwd)
cache=${2:-/tmp/kalivue-bench-list}
kalivue=$build/src/app/kalivue
source "$repo/bench/list/big_folders.sh"
make_folder tree 1000
tree=$cache/jpeg-tree
target=$tree/0500

source "$repo/bench/screen/session.sh"
start_session sync
trap 'rm -f "$target"/SYNC_*.jpg "$target/notes.txt"; end_session' EXIT
page=$XDG_RUNTIME_DIR/kalivue/page.htm

cpu_ticks() { awk '{print $14 + $15}' "/proc/$watched_pid/stat"; }
hz=$(getconf CLK_TCK)

# measure NAME ACTION: CPU seconds over 40 half-second steps doing ACTION N.
measure() {
  local before after n
  before=$(cpu_ticks)
  for n in $(seq 1 40); do
    $2 "$n"
    sleep 0.5
  done
  after=$(cpu_ticks)
  printf '%-16s %5.2f s of CPU in 20 s\n' "$1" "$(echo "($after - $before) / $hz" | bc -l)"
}
nothing() { :; }
picture() { ln "$tree.source0.jpg" "$(printf '%s/SYNC_%04d.jpg' "$target" "$1")"; }
other() { echo "$1" >"$target/notes.txt"; }

(cd "$tree" && exec "$kalivue" --subfolders) >"$work/log" 2>&1 &
watched_pid=$!
until grep -aqs 'src=' "$page"; do sleep 0.01; done
sleep 5  # the whole list in
measure "nothing" nothing
measure "a picture each" picture
measure "another file" other
