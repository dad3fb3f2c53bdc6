#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On Wayland, two outputs side by side (see two_screens.sh): the show asked
# for X2 by name shows its picture at its page's place there and leaves X1
# untouched; its menu and its control bar come up on X2; the menu's Écran
# moves it to X1 at once, the choice is kept, and the next start is on X1.
source "$(dirname "$0")/lib.sh"
source "$here/two_screens.sh"

pictures=$work/pictures
mkdir "$pictures"
# Both red, so that the automatic step changes nothing under the probes.
convert -size 400x300 xc:'#ff0000' "$pictures/a.jpg"
convert -size 400x300 xc:'#ff0000' "$pictures/b.jpg"
start_two_screens
slow_show
untouched=$(pixel "$(host_shot desktop)" 480 270)
# 400x300 centred on X2 (800x600) is at 200,150 of it; on X1 (960x540) at
# 280,120.
on_x2() { host_colours 255,0,0 1162 152 1558 448 && host_colours 0,0,0 962 2 1758 598 1158 300 1562 300; }
on_x1() { host_colours 255,0,0 282 122 678 418 && host_colours 0,0,0 2 2 958 538 278 300 682 300; }
# menu: F1, and the menu is up at X2's top-left corner.
menu() {
  send key F1
  wait_for 5 host_not 0,0,0 990 30 || fail "F1 did not open the menu at X2's corner"
}

start_on "$pictures" --screen X2
wait_for 10 on_x2 || fail "the picture is not at its place on X2"
host_colours "$untouched" 480 270 30 30 || fail "the show touched X1"
grep -aq 'width:400; height:300; z-index:1; left:200; top:150' "$page" || fail "the page is not written for X2"
host_shot on-x2 >/dev/null

menu
host_colours "$untouched" 30 30 || fail "the menu opened on X1"
host_shot menu >/dev/null
send key Escape
wait_for 5 host_colours 0,0,0 990 30 || fail "Escape did not close the menu"

# Manual mode: the bar's navy ends at X2's bottom-right corner.
menu
send key M
wait_for 5 host_colours 0,0,128 1759 583 1510 583 || fail "the control bar is not at X2's bottom-right corner"
host_shot bar >/dev/null
send key Escape
wait_for 5 host_colours 0,0,0 1759 583 || fail "Escape did not close the bar"

# Écran, its first screen: the show moves to X1 at once.
menu
screens_level "$right_x"
host_shot screens-menu >/dev/null
send key Return
wait_for 5 on_x1 || fail "the menu did not move the show to X1"
host_colours "$untouched" 1360 300 || fail "X2 is not given back to the desktop"
refitted 'left:280; top:120' || fail "the page is not written again for X1"
host_shot moved-x1 >/dev/null
grep -q '^screen=X1$' "$HOME/.config/kalivue/kalivue.conf" || fail "the choice of X1 was not kept"
quit

# The next start, with no option: the screen chosen last time.
rm -f "$page"
start_on "$pictures"
wait_for 10 on_x1 || fail "the next start is not on X1"
host_shot next-start >/dev/null
quit
echo "ok"
