#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "&Autre diaporama": a cancelled picker changes nothing; a chosen folder
# restarts the show there.
source "$(dirname "$0")/lib.sh"

first=$work/first
second=$work/second
mkdir "$first" "$second"
convert -size 800x600 xc:'#ff0000' "$first/a.jpg"
convert -size 800x600 xc:'#00ff00' "$first/b.jpg"
convert -size 800x600 xc:'#0000ff' "$second/z.jpg"

start_kalivue "$first"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"

# "Délai &15 s" (17 s), so that a tick of the show cannot be taken for a
# change the cancelled picker made.
open_menu
chosen=$(now)
key 1
wait_for 10 eval '! menu_open' || fail "choosing a delay did not close the menu"
before=$(page_stamp)
open_picker
shot picker >/dev/null
key Escape
wait_for 10 eval '! picker_open' || fail "the picker did not close"
# The menu opens once the cancel has been handled whole.
open_menu
key Escape
wait_for 10 eval '! menu_open' || fail "Escape did not close the menu"
running || fail "cancelling the picker ended the program"
if [ "$(page_stamp)" != "$before" ]; then
  ticked=$(seconds_between "$chosen" "$(page_time)")
  within 16.9 "$ticked" 1000 && page_shows b.jpg || fail "cancelling the picker changed the slide"
fi

open_picker
xdotool type --delay 5 "$second"
key Return
wait_for 10 page_shows z.jpg || fail "the show did not restart in the chosen folder"
grep -aq "src=\"$second/z.jpg\"" "$page" || fail "the picture path is not the chosen folder's"

key Escape
wait_end 10
# The picker's own history stays in the page folder.
nothing_written_outside_page_folder
echo "ok"
