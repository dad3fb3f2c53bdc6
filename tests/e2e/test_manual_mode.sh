#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Manual mode shows the control bar at the bottom-right corner; its buttons
# and keys step at once; the menu cannot open over it; Escape on it goes back
# to automatic mode; its "Q" ends the program.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 800x600 xc:'#00ff00' "$pictures/b.jpg"
convert -size 800x600 xc:'#0000ff' "$pictures/c.jpg"

# The bar is 258 x 33 at 766, 735 on a 1024 x 768 screen; its left handle is navy.
bar_shown() { screen_colour 774 751 0,0,128; }
bar_gone() { ! bar_window >/dev/null; }

start_kalivue "$pictures"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"

open_menu
key m
wait_for 10 bar_shown || fail "manual mode did not show the bar at the bottom-right corner"
shot bar >/dev/null

# F1, then Page Down: once the step is written the F1 before it was handled,
# and it opened nothing (an open menu would have taken the key).
on_bar
key F1
key Next
wait_for 10 page_shows b.jpg || fail "Page Down on the bar did not step (did F1 open the menu over the bar?)"
menu_open && fail "F1 opened the menu over the bar"
has_transition && fail "a step from the bar carries the transition line"
xdotool mousemove 894 751 click 1
wait_for 10 page_shows c.jpg || fail "the bar's next button did not step"
on_bar
key Home
wait_for 10 page_shows a.jpg || fail "Home on the bar did not step to the first picture"

key Escape
wait_for 10 bar_gone || fail "Escape did not close the bar"
running || fail "Escape on the bar ended the program"

open_menu
key m
wait_for 10 bar_shown || fail "manual mode did not show the bar again"
xdotool mousemove 990 751 click 1
wait_end 10
[ ! -e "$page" ] || fail "the page file is still there after Q"
echo "ok"
