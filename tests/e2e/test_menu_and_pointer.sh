#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# F1 (with or without a modifier) and the screen's top-left corner open the
# menu there; one pixel off the corner, or a right click, opens nothing; a
# delay chosen in the menu sets the pace from the moment of the choice.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 800x600 xc:'#00ff00' "$pictures/b.jpg"

menu_closed() { ! menu_open; }

# after_step WHAT: Page Down, and its page written. Sent after an input
# that must open nothing, it shows that input was handled: the program takes
# its input in order, and an open menu would have taken the key.
after_step() {
  local before
  before=$(page_stamp)
  key Next
  wait_for 10 stepped_since "$before" || fail "$1 (Page Down after it was not taken)"
}

start_kalivue "$pictures"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"

key F1
wait_for 10 menu_open || fail "F1 did not open the menu at the corner"
wait_for 10 eval '! screen_colour 20 10 0,0,0' || fail "the menu at the corner is not drawn"
shot menu >/dev/null
key Escape
wait_for 10 menu_closed || fail "Escape did not close the menu"
running || fail "Escape in the menu ended the program"

key shift+F1
wait_for 10 menu_open || fail "Shift+F1 did not open the menu"
key Escape
wait_for 10 menu_closed || fail "the menu did not close"

xdotool mousemove 400 300 mousemove 1 0
after_step "the pointer at X = 1 opened the menu"
menu_closed || fail "the pointer at X = 1 opened the menu"
xdotool mousemove 0 0
wait_for 10 menu_open || fail "the pointer at the top-left corner did not open the menu"
key Escape
wait_for 10 menu_closed || fail "the menu did not close"

xdotool mousemove 500 400 click 3
after_step "a right click opened a menu"
shown=$(xdotool search --onlyvisible --pid "$kalivue_pid" 2>/dev/null | grep -vx "$(show_window)" || true)
[ -z "$shown" ] || fail "a right click showed a window"

# "Délai &3 s": the next slide 5000 ms after the choice, and every 5000 ms
# from then on. The choice is taken when the menu closes; a tick of the
# 7000 ms pace may come while the menu is open, never after.
open_menu
sent=$(now)
key 3
wait_for 10 menu_closed || fail "choosing a delay did not close the menu"
seen=$(now)
wait_for 15 eval '(($(echo "$(page_time) > $seen" | bc)))' || fail "no slide after the delay was chosen"
first=$(page_time)
elapsed=$(seconds_between "$seen" "$first")
within 0 "$elapsed" 6.4 || fail "the next slide came ${elapsed}s after the choice was seen, not 5 s"
elapsed=$(seconds_between "$sent" "$first")
within 4.95 "$elapsed" 60 || fail "the next slide came ${elapsed}s after choosing, before the 5 s"
wait_for 15 eval '(($(echo "$(page_time) > $first" | bc)))' || fail "no second slide after the delay was chosen"
pace=$(seconds_between "$first" "$(page_time)")
within 4.95 "$pace" 6.4 || fail "the slide after came ${pace}s after the first, not 5 s"

key Escape
wait_end 10
echo "ok"
