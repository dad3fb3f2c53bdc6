#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On Wayland: a picture fitted and centred; a picture that fails brings the
# error box up over the full-screen show, centred on it, and once it is
# answered with Return the show goes on to the next picture. The screensaver
# is held over the session bus, as on X11.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
printf 'not a picture' >"$pictures/b.jpg"
convert -size 400x300 xc:'#00ff00' "$pictures/c.jpg"

start_weston 1024x768
session_bus
start_kalivue "$pictures"
wait_for 5 grep -q 'member=Inhibit' "$work/dbus.log" || fail "no screensaver inhibition asked"
wait_for 5 page_shows a.jpg || fail "a.jpg did not come first"
# 800 x 600 on 1024 x 768 stands at 112, 84, once its 2 s reveal has ended.
wait_for 8 screen_colours 255,0,0 113 85 911 683 512 384 300 120 || fail "a.jpg is not in its place"
file=$(shot a)
near "$(pixel "$file" 110 85)" 0,0,0 || fail "the margin left of a.jpg is not black"
near "$(pixel "$file" 913 686)" 0,0,0 || fail "the margin below a.jpg is not black"

# The box: Qt's light window colour over the middle of the red picture.
wait_for 15 grep -aq '^Kalivue : ' "$work/kalivue.log" || fail "b.jpg was not reported"
wait_for 5 eval '! screen_colour 512 384 255,0,0' || fail "no error box over the show"
file=$(shot box)
centre=$(pixel "$file" 512 384)
near "$centre" 0,0,0 && fail "the middle of the show went black under the box"
near "$(pixel "$file" 150 120)" 255,0,0 || fail "the box is not centred: the picture around it is gone"

send key Return
wait_for 10 page_shows c.jpg || fail "the show did not go on after the box"
wait_for 8 screen_colours 0,255,0 313 234 711 533 || fail "c.jpg is not on screen after the box"
shot c >/dev/null
quit
echo "ok"
