#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on the big folders, on a private Xvfb: how long from the
# start to the first picture's page, the program's resident memory once the
# whole list is in, and how long Escape takes to end it.
#   bench/list/first_picture.sh BUILD_DIR [CACHE]   (CACHE: /tmp/kalivue-bench-list)
# Folders: tree (100,000 JPEGs in 1,000 subfolders, --subfolders), flat
# (100,000 in one folder) and, for the memory, small (the first 100 alone).
# The pictures are hard links to a few small JPEGs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?build dir}" && pwd)
cache=${2:-/tmp/kalivue-bench-list}
kalivue=$build/src/app/kalivue

source "$repo/bench/list/big_folders.sh"
make_folder tree 1000
make_folder flat 1
mkdir -p "$cache/jpeg-small"
[ -f "$cache/jpeg-small/IMG_000099.jpg" ] || cp "$cache"/jpeg-tree/0000/*.jpg "$cache/jpeg-small/"

source "$repo/bench/screen/session.sh"
start_session listing
page=$XDG_RUNTIME_DIR/kalivue/page.htm

resident_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

run() { # NAME FOLDER OPTION...
  local name=$1 folder=$2 start shown memory quit ended
  shift 2
  rm -f "$page"
  start=$(date +%s%N)
  (cd "$folder" && exec "$kalivue" "$@") >"$work/log" 2>&1 &
  watched_pid=$!
  until grep -aqs 'src=' "$page"; do sleep 0.005; done
  shown=$(date +%s%N)
  sleep 4  # the rest of the list comes in the background meanwhile
  memory=$(resident_kb "$watched_pid")
  quit=$(date +%s%N)
  xdotool key Escape
  wait "$watched_pid" || true
  ended=$(date +%s%N)
  watched_pid=
  printf '%-7s first picture %6.0f ms   resident %6.1f MB   Escape to exit %5.0f ms\n' "$name" \
    "$(echo "($shown - $start) / 1000000" | bc -l)" "$(echo "$memory / 1024" | bc -l)" \
    "$(echo "($ended - $quit) / 1000000" | bc -l)"
}

run small "$cache/jpeg-small"
run tree "$cache/jpeg-tree" --subfolders
run flat "$cache/jpeg-flat"
