#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An X11 client of weston's Xwayland, two outputs side by side (see
# two_screens.sh): the show asked for XWAYLAND1 shows its picture at its
# page's place on X2 and leaves X1 untouched. (Weston, as the window manager
# of X11 clients, places their other windows itself and keeps a full-screen
# one above them: the menu and the bar of an X11 show on two screens are
# tested on a bare X server, tests/e2e/test_second_screen.sh.)
source "$(dirname "$0")/lib.sh"
source "$here/two_screens.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 400x300 xc:'#ff0000' "$pictures/a.jpg"
start_two_screens
untouched=$(pixel "$(host_shot desktop)" 480 270)
ON_X11=1 start_on "$pictures" --screen XWAYLAND1
# 400x300 centred on X2 (800x600): at 200,150 of it.
wait_for 10 host_colours 255,0,0 1162 152 1558 448 || fail "the picture is not at its place on XWAYLAND1"
host_colours 0,0,0 962 2 1758 598 1158 300 1562 300 || fail "XWAYLAND1 is not black around the picture"
host_colours "$untouched" 480 270 30 30 || fail "the show touched XWAYLAND0"
host_shot on-xwayland1 >/dev/null
quit
echo "ok"
