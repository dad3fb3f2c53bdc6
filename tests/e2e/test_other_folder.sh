#!/usr/bin/env bash
# "&Autre diaporama": a cancelled picker changes nothing; a chosen folder
# restarts the show there.
source "$(dirname "$0")/lib.sh"

first=$work/first
second=$work/second
mkdir "$first" "$second"
convert -size 800x600 xc:'#ff0000' "$first/a.jpg"
convert -size 800x600 xc:'#00ff00' "$first/b.jpg"
convert -size 800x600 xc:'#0000ff' "$second/z.jpg"

picker_open() { xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do
  xdotool getwindowname "$id"; done | grep -q 'Choisissez un dossier'; }

start_kalivue "$first"
wait_for 5 page_shows a.jpg || fail "a.jpg did not come first"

key F1
sleep 0.5
key a
wait_for 5 picker_open || fail "the folder picker did not open"
shot picker >/dev/null
key Escape
wait_for 5 eval '! picker_open' || fail "the picker did not close"
running || fail "cancelling the picker ended the program"
page_shows a.jpg || fail "cancelling the picker changed the slide"

key F1
sleep 0.5
key a
wait_for 5 picker_open || fail "the folder picker did not open again"
sleep 0.5
xdotool type --delay 5 "$second"
key Return
wait_for 8 page_shows z.jpg || fail "the show did not restart in the chosen folder"
grep -aq "src=\"$second/z.jpg\"" "$page" || fail "the picture path is not the chosen folder's"

key Escape
wait_end 10
# The picker's own history stays in the page folder.
nothing_written_outside_page_folder
echo "ok"
