#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On Wayland: the menu opens at the show's top-left corner from F1 and from
# the pointer in the corner, and a click beside it closes it; in manual mode
# the control bar comes up at the show's bottom-right corner above the
# picture and takes the keys; dragged by an end piece, it follows the pointer.
# The about box is centred on the show.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 1024x768 xc:'#ff0000' "$pictures/a.jpg"
# Both red, so that the automatic step changes nothing under the probes.
convert -size 1024x768 xc:'#ff0000' "$pictures/b.jpg"

start_weston 1024x768
start_kalivue "$pictures"
wait_for 10 screen_colours 255,0,0 30 30 1018 762 || fail "a.jpg does not fill the show"

# The menu: not red at the corner, red again well right of and below it.
menu_at_corner() { screen_colours 255,0,0 400 30 30 680 && ! screen_colour 30 30 255,0,0; }
send key F1
wait_for 5 menu_at_corner || fail "F1 did not open the menu at the top-left corner"
shot menu >/dev/null
send key Escape
wait_for 5 screen_colour 30 30 255,0,0 || fail "Escape did not close the menu"
send move 300 300
send move 0 1
wait_for 5 menu_at_corner || fail "the pointer in the corner did not open the menu"
shot menu-corner >/dev/null
send press 600 400
send release 600 400
wait_for 5 screen_colour 30 30 255,0,0 || fail "a click beside the menu did not close it"

# Manual mode from the menu's M: the bar's navy right edge at the corner.
send key F1
wait_for 5 menu_at_corner || fail "F1 did not open the menu"
send key M
bar_at() { screen_colours 0,0,128 $(($1 + 257)) $(($2 + 16)) $(($1 + 8)) $(($2 + 16)); }
wait_for 5 bar_at 766 735 || fail "the control bar is not at the bottom-right corner"
shot bar >/dev/null
screen_colour 700 750 255,0,0 || fail "the picture left of the bar is gone"

# The bar takes the keys: End and Home step.
send key End
wait_for 5 page_shows b.jpg || fail "End on the bar did not step"
send key Home
wait_for 5 page_shows a.jpg || fail "Home on the bar did not step"
bar_at 766 735 || fail "the bar went away on a step"

# Dragged by its left end piece, 300 left and 200 up.
send press 774 751
send move 600 651
send move 474 551
send release 474 551
wait_for 5 bar_at 466 535 || fail "the bar did not follow the drag"
screen_colour 1018 750 255,0,0 || fail "the bar's old place was not given back to the picture"
shot dragged >/dev/null
send key Escape
wait_for 5 screen_colour 700 551 255,0,0 || fail "Escape did not close the bar"
# The about box from the menu's I, centred on the show: its black credits
# panel in the middle, the picture on both sides; its FERMER button closes it.
send key F1
wait_for 5 menu_at_corner || fail "F1 did not open the menu"
send key I
about_centred() { screen_colours 0,0,0 512 300 && screen_colours 255,0,0 340 384 684 384 512 270 512 500; }
wait_for 5 about_centred || fail "the about box is not centred on the show"
shot about >/dev/null
send press 617 472
send release 617 472
wait_for 5 screen_colour 512 300 255,0,0 || fail "FERMER did not close the about box"
quit
echo "ok"
