#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A damaged settings file gives one line and the first show's choices; a
# delay chosen in the menu is kept in the file and is the pace of the next
# start; an option of the command line is in force for its run only.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 800x600 xc:'#00ff00' "$pictures/b.jpg"
convert -size 800x600 xc:'#0000ff' "$pictures/c.jpg"
settings=$HOME/.config/kalivue/kalivue.conf
mkdir -p "$(dirname "$settings")"
printf '\x00\x01[show\ndelay=\xff\n' >"$settings"

start_kalivue "$pictures" --caption
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
warnings=$(grep -ac 'kalivue: .*damaged; the defaults are used' "$work/kalivue.log" || true)
[ "$warnings" -eq 1 ] || fail "the damaged settings gave $warnings warnings: $(cat "$work/kalivue.log")"
[ "$(message_count)" -eq 0 ] || fail "the damaged settings gave a message: $(messages)"

open_menu
key 3
wait_for 10 eval '! menu_open' || fail "choosing a delay did not close the menu"
wait_for 10 grep -q '^delaySeconds=3$' "$settings" || fail "the delay chosen was not kept: $(cat "$settings")"
grep -q '^caption=false' "$settings" || fail "the command line's --caption was kept: $(cat "$settings")"
key Escape
wait_end 10

# Started again: 5 s between two slides, not the first show's 7.
: >"$work/kalivue.log"
start_kalivue "$pictures"
wait_for 10 page_shows a.jpg || fail "the second start did not show a.jpg"
first=$(page_time)
wait_for 15 page_shows b.jpg || fail "no second slide"
pace=$(seconds_between "$first" "$(page_time)")
within 4.95 "$pace" 6.4 || fail "the remembered 5 s delay was not in force: ${pace}s between slides"
[ ! -s "$work/kalivue.log" ] || fail "the program said something: $(cat "$work/kalivue.log")"
key Escape
wait_end 10
echo "ok"
