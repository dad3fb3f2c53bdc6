#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# X11 with two monitors side by side (RandR monitors of one X screen, no
# window manager): the show on the one asked for, its picture at its page's
# place there and the other one untouched; its menu, its bar and its about
# box on its screen; when that monitor goes the show moves to the one left, rewritten
# for it, and comes back when the monitor returns; the menu's Écran moves it
# at once and the choice is kept for the next start.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
# Both red, so that the automatic step changes nothing under the probes.
convert -size 400x300 xc:'#ff0000' "$pictures/a.jpg"
convert -size 400x300 xc:'#ff0000' "$pictures/b.jpg"

# An X server 1760x600 with the monitors LEFT (960x540) and RIGHT (800x600
# at 960,0). Without -noreset the server would forget them when its last
# client leaves.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1760x600x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
XVFB_PID=$!
read -r -t 20 display <"$fifo" || fail "Xvfb did not start"
rm -f "$fifo"
export DISPLAY=":$display"
plug_right() { xrandr --setmonitor RIGHT 800/211x600/159+960+0 none; }
xrandr --setmonitor LEFT 960/254x540/143+0+0 none
plug_right
# A desktop colour, so that the show's black tells where it is.
desktop=64,64,128
xsetroot -solid '#404080'

# colours COLOUR X Y [X Y...]: one screenshot shows COLOUR at each point.
colours() { display_colours "$DISPLAY" "$@"; }
not_colour() { ! colours "$@"; }
# 400x300 centred on RIGHT (800x600) is at 200,150 of it; on LEFT (960x540)
# at 280,120.
on_right() {
  colours 255,0,0 1162 152 1558 448 && colours 0,0,0 962 2 1758 598 1158 300 1562 300 &&
    colours "$desktop" 2 2 958 538 480 270
}
on_left() {
  colours 255,0,0 282 122 678 418 && colours 0,0,0 2 2 958 538 278 300 682 300 &&
    colours "$desktop" 962 2 1758 598 1360 300
}

status=0
"$KALIVUE" --list-screens >"$work/list" || status=$?
((status == 0)) || fail "--list-screens ended with $status"
grep -q '^[0-9]  RIGHT  800x600  scale 1' "$work/list" || fail "--list-screens does not list RIGHT: $(cat "$work/list")"
"$KALIVUE" --screen VGA-9 2>"$work/err" || status=$?
((status == 2)) || fail "an unknown screen ended with $status, not 2"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "VGA-9.*LEFT (960x540).*RIGHT (800x600)" "$work/err" ||
  fail "an unknown screen is not one line listing the screens: $(cat "$work/err")"

slow_show
launch_kalivue "$pictures" --screen RIGHT
wait_for 20 on_right || fail "the picture is not at its place on RIGHT, or LEFT is not untouched"
grep -aq 'width:400; height:300; z-index:1; left:200; top:150' "$page" || fail "the page is not written for RIGHT"
shot on-right >/dev/null

# The menu at RIGHT's top-left corner, and the bar at its bottom-right.
key F1
wait_for 10 not_colour 0,0,0 990 30 || fail "F1 did not open the menu at RIGHT's corner"
colours "$desktop" 30 30 || fail "the menu opened on LEFT"
shot menu >/dev/null
key m
wait_for 10 colours 0,0,128 1759 583 1510 583 || fail "the control bar is not at RIGHT's bottom-right corner"
shot bar >/dev/null
xdotool mousemove 1530 583
xdotool windowfocus --sync "$(bar_window)"
key Escape
wait_for 10 colours 0,0,0 1759 583 || fail "Escape did not close the bar"
# The about box centred on RIGHT: its black credits panel in the middle, the
# picture on both sides; its FERMER button closes it.
about_centred() { colours 0,0,0 1360 216 && colours 255,0,0 1188 300 1532 300; }
key F1
wait_for 10 not_colour 0,0,0 990 30 || fail "F1 did not open the menu"
key i
wait_for 10 about_centred || fail "the about box is not centred on RIGHT"
shot about >/dev/null
xdotool mousemove 1465 388 click 1
wait_for 10 colours 255,0,0 1360 216 || fail "FERMER did not close the about box"

# RIGHT unplugged: the show moves to LEFT, the same picture rewritten for it,
# with no message; plugged again, the show comes back.
xrandr --delmonitor RIGHT
wait_for 10 on_left || fail "the show did not move to LEFT when RIGHT went"
refitted 'left:280; top:120' || fail "the page is not written again for LEFT"
shot unplugged >/dev/null
plug_right
wait_for 10 on_right || fail "the show did not come back to RIGHT"
refitted 'left:200; top:150' || fail "the page is not written again for RIGHT"
running || fail "the program ended"

# Écran in the menu, its first screen (LEFT): the show moves there at once,
# and the choice is kept for the next start.
key F1
wait_for 10 not_colour 0,0,0 990 30 || fail "F1 did not open the menu"
key c
shot screens-menu >/dev/null
key Return
wait_for 10 on_left || fail "the menu's Écran did not move the show to LEFT"
shot moved-left >/dev/null
grep -q '^screen=LEFT$' "$HOME/.config/kalivue/kalivue.conf" || fail "the choice of LEFT was not kept"
SCREEN_SIZE=960x540
quit() {
  xdotool windowfocus --sync "$(show_window)"
  key Escape
  wait_end 10
}
quit
launch_kalivue "$pictures"
wait_for 20 on_left || fail "the next start is not on LEFT"
quit
echo "ok"
