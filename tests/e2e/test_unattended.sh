#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --unattended: a broken picture raises no box; its message goes to stderr
# and shows for a few seconds as a notice on the show screen, and the show
# goes on at its pace.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 1024x768 xc:'#ff0000' "$pictures/a.jpg"
printf 'not a picture at all' >"$pictures/b.jpg"
convert -size 1024x768 xc:'#0000ff' "$pictures/c.jpg"

start_kalivue "$pictures" --unattended
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
shown_a=$(page_time)

# The broken picture's tick: its message on stderr, and the notice over the
# red picture at the bottom-left corner, dark where the picture is red.
wait_for 15 eval '[ "$(message_count)" -ge 1 ]' || fail "the broken picture was not reported"
wait_for 5 eval '! screen_colour 40 740 255,0,0' || fail "no notice on the show screen"
shot notice >/dev/null
message_box >/dev/null && fail "a message box came up"

# c.jpg comes one interval after the failed tick, with no key pressed.
wait_for 20 page_shows c.jpg || fail "the show stopped at the broken picture"
interval=$(seconds_between "$shown_a" "$(page_time)")
within 13.5 "$interval" 15.5 || fail "c.jpg came $interval s after a.jpg, not two intervals"
message_box >/dev/null && fail "a message box came up"
# The notice goes after a few seconds.
wait_for 10 screen_colour 40 740 0,0,255 || fail "the notice stayed"

key Escape
wait_end 10
echo "ok"
