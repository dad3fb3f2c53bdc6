#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --subfolders: a folder's own pictures, then each subfolder's in name
# order; hidden folders skipped; a picture copied into a new subfolder while
# the show runs enters it.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir -p "$pictures/2019" "$pictures/2020/Summer" "$pictures/.thumbnails"
convert -size 800x600 xc:'#ff0000' "$pictures/top.jpg"
convert -size 800x600 xc:'#00ff00' "$pictures/2019/a.jpg"
convert -size 800x600 xc:'#0000ff' "$pictures/2020/Summer/b.jpg"
convert -size 800x600 xc:'#ffffff' "$pictures/.thumbnails/hidden.jpg"
convert -size 800x600 xc:'#ffff00' "$work/c.jpg"

start_kalivue "$pictures" --subfolders
wait_for 10 page_shows top.jpg || fail "the folder's own picture did not come first"
step Next 2019/a.jpg "Page Down did not go into 2019"
step Next 2020/Summer/b.jpg "Page Down did not go into 2020/Summer"
step Next top.jpg "the show did not wrap round to the first picture (a hidden folder was walked?)"

mkdir "$pictures/2021"
cp "$work/c.jpg" "$pictures/2021/c.jpg"
last_is_c() {
  before=$(page_stamp)
  key End
  wait_for 2 eval 'stepped_since "$before"' && page_shows 2021/c.jpg
}
wait_for 10 last_is_c || fail "a picture copied into a new subfolder never entered the show"
wait_for 10 screen_colour 512 384 255,255,0 || fail "2021/c.jpg is not on screen"
[ "$(message_count)" -eq 0 ] || fail "messages: $(messages)"
key Escape
wait_end 10
echo "ok"
