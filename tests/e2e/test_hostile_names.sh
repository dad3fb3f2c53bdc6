#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures under names with spaces, quotes, markup, line breaks, leading
# dashes, shell syntax, non-UTF-8 bytes and 254 bytes: every one is shown
# once round the folder, the hidden one never, with no message, and no file
# is touched.
source "$(dirname "$0")/lib.sh"

make_hostile names
folder=$work/hostile/names
before=$(fingerprint "$folder")
mapfile -t expected <"$folder.colours"
hidden=$(cat "$folder.hidden")

centre() {
  import -display "$DISPLAY" -window root "$work/probe.png"
  pixel "$work/probe.png" 512 384
}
# Waits until the centre is a colour other than $1, and prints it.
next_colour() {
  local colour limit=$((SECONDS + 10))
  while ((SECONDS < limit)); do
    colour=$(centre)
    if [ "$colour" != 0,0,0 ] && ! near "$colour" "$1"; then
      echo "$colour"
      return
    fi
    sleep 0.1
  done
  fail "the screen did not change after $1"
}

start_kalivue "$folder"
wait_for 10 eval '[ "$(centre)" != 0,0,0 ]' || fail "no first picture"
# By hand from the first picture on, so that no tick of the show steps in.
manual_mode
stamp=$(page_stamp)
key Home
wait_for 10 stepped_since "$stamp" || fail "Home did not step to the first picture"
wait_for 10 eval '[ "$(centre)" != 0,0,0 ] && still' || fail "the first picture is not on screen"
seen=("$(centre)")
for ((i = 1; i < ${#expected[@]}; i++)); do
  key Next
  seen+=("$(next_colour "${seen[-1]}")")
done
key Next
wrapped=$(next_colour "${seen[-1]}")
near "$wrapped" "${seen[0]}" || fail "one more step did not come back to the first picture"

# Each expected colour was seen exactly once.
for colour in "${expected[@]}"; do
  count=0
  for each in "${seen[@]}"; do near "$each" "$colour" && count=$((count + 1)); done
  [ "$count" -eq 1 ] || fail "the picture of colour $colour was shown $count times"
done
for each in "${seen[@]}"; do near "$each" "$hidden" && fail "the hidden picture was shown"; done
[ "$(message_count)" -eq 0 ] || fail "messages: $(messages)"

key Escape
wait_for 10 eval '! bar_window >/dev/null' || fail "Escape did not close the bar"
xdotool mousemove 512 384
key Escape
wait_end 10
[ "$(fingerprint "$folder")" = "$before" ] || fail "a file of the folder was changed"
[ ! -e "$folder/pwned" ] && [ ! -e pwned ] || fail "a name was run as a command"
nothing_written_outside_page_folder
echo "ok"
