#!/usr/bin/env bash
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
  local colour
  for _ in $(seq 40); do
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
# The first picture comes with the two-second transition.
wait_for 5 eval '[ "$(centre)" != 0,0,0 ]' || fail "no first picture"
sleep 2.2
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
wait_end 10
[ "$(fingerprint "$folder")" = "$before" ] || fail "a file of the folder was changed"
[ ! -e "$folder/pwned" ] && [ ! -e pwned ] || fail "a name was run as a command"
nothing_written_outside_page_folder
echo "ok"
