#!/usr/bin/env bash
# F1 (with or without a modifier) and the screen's top-left corner open the
# menu there; one pixel off the corner, or a right click, opens nothing; a
# delay chosen in the menu sets the pace from the moment of the choice.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 800x600 xc:'#00ff00' "$pictures/b.jpg"

menu_open() { ! screen_colour 20 10 0,0,0; }
menu_closed() { screen_colour 20 10 0,0,0; }

start_kalivue "$pictures"
wait_for 5 page_shows a.jpg || fail "a.jpg did not come first"

key F1
wait_for 3 menu_open || fail "F1 did not open the menu at the corner"
shot menu >/dev/null
key Escape
wait_for 3 menu_closed || fail "Escape did not close the menu"
running || fail "Escape in the menu ended the program"

key shift+F1
wait_for 3 menu_open || fail "Shift+F1 did not open the menu"
key Escape
wait_for 3 menu_closed || fail "the menu did not close"

xdotool mousemove 400 300 mousemove 1 0
sleep 0.7
menu_closed || fail "the pointer at X = 1 opened the menu"
xdotool mousemove 0 0
wait_for 3 menu_open || fail "the pointer at the top-left corner did not open the menu"
key Escape
wait_for 3 menu_closed || fail "the menu did not close"

xdotool mousemove 500 400 click 3
sleep 0.7
screen_colour 520 420 255,0,0 || fail "a right click showed something"

# "Délai &3 s": the next slide 5000 ms after the choice.
key F1
wait_for 3 menu_open || fail "F1 did not open the menu"
key 3
chosen=$(date +%s.%N)
wait_for 9 page_shows b.jpg || fail "no slide after the delay was chosen"
elapsed=$(echo "$(date +%s.%N) - $chosen" | bc)
(($(echo "$elapsed > 4.5 && $elapsed < 6.2" | bc))) || fail "the next slide came ${elapsed}s after choosing 3 s"

key Escape
wait_end 10
echo "ok"
