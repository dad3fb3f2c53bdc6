#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A subfolder on a mount that never answers (a network share whose server
# has gone): the show starts with the pictures it could list, and Escape
# still ends it at once. Needs FUSE (fuse3, python3-fusepy, /dev/fuse).
source "$(dirname "$0")/lib.sh"
source "$here/hung/fuse.sh"
pictures=$work/pictures
mkdir -p "$pictures/share"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
serve_fuse "$pictures/share" hung_mount "$pictures/share"

start_kalivue "$pictures" --subfolders
wait_for 10 page_shows a.jpg || fail "the show did not start with the picture it could list"
wait_for 10 screen_colour 512 384 255,0,0 || fail "a.jpg is not on screen"
shows_window || fail "no show screen"
escape_takes_away "show screen"
[ -e "$page" ] && fail "the page file was left behind"
echo "ok"
