#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prepares the hostile folders under DEST, those named or all of them:
#   names     pictures under names that break naive code (names.colours)
#   pictures  broken, unusual and very large pictures (pictures.cases)
#   files     pictures that vanish or change kind, pipes, links, loops
#   many      100,000 pictures
#   sound     broken, wrong-kind and playing sound tracks
#
#   make_folders.sh GENERATOR DEST [SET...]
# GENERATOR is the make-hostile-folders program built with the tests.
set -euo pipefail
generator=$1
dest=$2
shift 2
sets=("$@")
[ ${#sets[@]} -gt 0 ] || sets=(names pictures files many sound)
mkdir -p "$dest"

for set in "${sets[@]}"; do
  case $set in
    names | pictures | sound) "$generator" "$set" "$dest/$set" ;;
    many) "$generator" many "$dest/many" 100000 ;;
    files)
      # a.jpg and z.jpg stay as they are; the test changes the others after
      # the program has listed the folder.
      "$generator" names "$dest/files.src" >/dev/null
      mkdir -p "$dest/files"
      src=$dest/files.src
      cp "$src/with space.jpg" "$dest/files/a.jpg"
      for name in b-deleted c-becomes-folder d-becomes-pipe e-unreadable f-becomes-link-loop; do
        cp "$src/Case.jpg" "$dest/files/$name.jpg"
      done
      cp "$src/case.jpg" "$dest/files/z.jpg"
      rm -rf "$src" "$dest/files.src".*
      # Never listed: a pipe, a device, a link loop, a dangling link, a link
      # to a folder, all named like pictures.
      mkfifo "$dest/files/pipe.jpg"
      ln -s /dev/zero "$dest/files/device.gif"
      ln -s loop-2.bmp "$dest/files/loop-1.bmp"
      ln -s loop-1.bmp "$dest/files/loop-2.bmp"
      ln -s nowhere.jpg "$dest/files/dangling.jpg"
      ln -s . "$dest/files/folder.jpg"
      ;;
    *) echo "unknown set $set" >&2; exit 2 ;;
  esac
done
