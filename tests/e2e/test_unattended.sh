#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --unattended: a broken picture raises no box; its message goes to stderr
# and shows for a few seconds as a notice on the show screen, and the show
# goes on at its pace. A picture whose header is sound but of which not a
# pixel decodes is passed over at once; watched, it stays black for its delay.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 1024x768 xc:'#ff0000' "$pictures/a.jpg"
printf 'not a picture at all' >"$pictures/b.jpg"
convert -size 1024x768 xc:'#0000ff' "$pictures/c.jpg"

start_kalivue "$pictures" --unattended
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
shown_a=$(page_time)

# The broken picture's tick: its message on stderr, and the notice over the
# red picture at the bottom-left corner, dark where the picture is red.
wait_for 15 eval '[ "$(message_count)" -ge 1 ]' || fail "the broken picture was not reported"
wait_for 5 eval '! screen_colour 40 740 255,0,0' || fail "no notice on the show screen"
shot notice >/dev/null
message_box >/dev/null && fail "a message box came up"

# c.jpg comes one interval after the failed tick, with no key pressed.
wait_for 20 page_shows c.jpg || fail "the show stopped at the broken picture"
interval=$(seconds_between "$shown_a" "$(page_time)")
within 13.5 "$interval" 15.5 || fail "c.jpg came $interval s after a.jpg, not two intervals"
message_box >/dev/null && fail "a message box came up"
# The notice goes after a few seconds.
wait_for 10 screen_colour 40 740 0,0,255 || fail "the notice stayed"

key Escape
wait_end 10

# b.png's header is sound; its first pixel data chunk is garbage, so not a
# row decodes.
undrawable=$work/undrawable
mkdir "$undrawable"
convert -size 1024x768 xc:'#ff0000' "$undrawable/a.jpg"
convert -size 1024x768 xc:'#00ff00' "$undrawable/b.png"
convert -size 1024x768 xc:'#0000ff' "$undrawable/c.jpg"
idat=$(grep -obUa IDAT "$undrawable/b.png" | head -n 1 | cut -d: -f1)
length=$(od -An -tu1 -j $((idat - 4)) -N 4 "$undrawable/b.png" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
head -c "$length" /dev/zero | tr '\0' '\377' |
  dd of="$undrawable/b.png" bs=1 seek=$((idat + 4)) conv=notrunc status=none

# Without a transition, the picture is whole on screen as its page comes.
# Unattended, b.png's page may last too short a time to be seen: c.jpg comes
# at most 3 s past b.png's tick, a delay after a.jpg.
for mode in unattended watched; do
  : >"$work/kalivue.log"
  options=(--transition none)
  [ "$mode" = unattended ] && options+=(--unattended)
  start_kalivue "$undrawable" "${options[@]}"
  wait_for 10 page_shows a.jpg || fail "$mode: a.jpg did not come first"
  shown_a=$(page_time)
  if [ "$mode" = watched ]; then
    wait_for 15 page_shows b.png || fail "watched: b.png's page was not written"
    wait_for 5 screen_colour 512 384 0,0,0 || fail "watched: b.png's page is not black"
  fi
  wait_for 25 page_shows c.jpg || fail "$mode: the show stopped at b.png"
  lasted=$(seconds_between "$shown_a" "$(page_time)")
  wait_for 5 screen_colour 512 384 0,0,255 || fail "$mode: c.jpg is not on screen"
  if [ "$mode" = unattended ]; then
    within 6.5 "$lasted" 10 || fail "unattended: c.jpg came $lasted s after a.jpg, not at once after b.png"
    messages | grep -q "Impossible de lire l'image b.png" || fail "unattended: b.png was not reported: $(messages)"
    screen_colour 40 740 0,0,255 && fail "unattended: no notice on the show screen"
    shot undrawable-notice >/dev/null
  else
    within 13.5 "$lasted" 15.5 || fail "watched: c.jpg came $lasted s after a.jpg, not two delays"
    [ "$(message_count)" -eq 0 ] || fail "watched: b.png gave a message: $(messages)"
  fi
  message_box >/dev/null && fail "$mode: a message box came up"
  key Escape
  wait_end 10
done
echo "ok"
