#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The show follows its folder: a picture copied in while it runs enters the
# list within five seconds, at its place in name order; pictures removed or
# renamed leave it without a message.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 800x600 xc:'#00ff00' "$pictures/b.jpg"
convert -size 800x600 xc:'#0000ff' "$work/c.jpg"

start_kalivue "$pictures"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"

# Copied in as a file manager does. End steps to the last picture: once the
# list has the new one, that is it.
cp "$work/c.jpg" "$pictures/c.jpg"
copied=$(now)
last_is_c() {
  key End
  wait_for 2 eval 'stepped_since "$before"' && page_shows c.jpg
}
before=$(page_stamp)
wait_for 10 eval 'before=$(page_stamp); last_is_c' || fail "the copied picture never entered the show"
within 0 "$(seconds_between "$copied" "$(now)")" 5 || fail "the copied picture took more than 5 s to enter"
wait_for 10 screen_colour 512 384 0,0,255 || fail "the copied picture is not on screen"

# b.jpg removed and a.jpg renamed: stepping on passes over the pictures
# gone, shows the renamed one once the list has it, and says nothing.
rm "$pictures/b.jpg"
mv "$pictures/a.jpg" "$pictures/d.jpg"
shows_d() {
  before=$(page_stamp)
  key Next
  wait_for 2 eval 'stepped_since "$before"' || return 1
  ! page_shows a.jpg && ! page_shows b.jpg || fail "a picture gone was shown"
  page_shows d.jpg
}
wait_for 10 shows_d || fail "the renamed picture never came"
shot after-removal >/dev/null
[ "$(message_count)" -eq 0 ] || fail "a removed picture raised a message: $(messages)"
message_box >/dev/null && fail "a removed picture raised a message box"

key Escape
wait_end 10
echo "ok"
