# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced: make_folder NAME FOLDERS makes $cache/jpeg-NAME once: 100,000
# JPEGs (hard links to two small ones) in FOLDERS folders, or in the folder
# itself for 1. Needs $cache.
make_folder() {
  local root=$cache/jpeg-$1
  [ -f "$root.done" ] && return 0
  rm -rf "$root"
  mkdir -p "$root"
  for s in 0 1; do convert -size 640x480 "plasma:" "$root.source$s.jpg"; done
  python3 - "$root" "$2" <<'PY'
import os, sys
root, folders = sys.argv[1], int(sys.argv[2])
for i in range(100000):
    folder = root if folders == 1 else "%s/%04d" % (root, i // (100000 // folders))
    os.makedirs(folder, exist_ok=True)
    os.link("%s.source%d.jpg" % (root, i // 50000), "%s/IMG_%06d.jpg" % (folder, i))
PY
  touch "$root.done"
}
