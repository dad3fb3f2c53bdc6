#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A folder holding a picture of every format the show takes: each one comes
# in name order, at the place and size its page says, in its colour; the
# animated WebP moves.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
"$here/../support/make_formats.sh" "$pictures" >"$work/colours"

# The page's layer: WIDTH HEIGHT LEFT TOP.
page_place() {
  grep -a 'id="Layer1"' "$page" | sed -n 's/.*width:\([0-9]*\); height:\([0-9]*\);.*left:\([0-9]*\); top:\([0-9]*\);.*/\1 \2 \3 \4/p'
}

# placed COLOUR: the screen shows COLOUR across the page's place (its middle
# and just inside its corners) and black just outside it.
placed() {
  local w h l t file=$work/probe.png
  read -r w h l t <<<"$(page_place)"
  [ -n "$w" ] || return 1
  import -display "$DISPLAY" -window root "$file"
  local x y
  for x in $((l + 3)) $((l + w / 2)) $((l + w - 4)); do
    for y in $((t + 3)) $((t + h / 2)) $((t + h - 4)); do
      near "$(pixel "$file" "$x" "$y")" "$1" || return 1
    done
  done
  if ((l >= 3)); then near "$(pixel "$file" $((l - 3)) $((t + h / 2)))" 0,0,0 || return 1; fi
  if ((t >= 3)); then near "$(pixel "$file" $((l + w / 2)) $((t - 3)))" 0,0,0 || return 1; fi
  return 0
}

start_kalivue "$pictures"
first=1
while read -r name colour; do
  if [ -z "$first" ]; then key Next; fi
  first=
  wait_for 5 page_shows "$name" || fail "$name did not come in its turn"
  wait_for 8 placed "$colour" || { shot "$name" >/dev/null; fail "$name is not shown at its page's place in $colour"; }
done <"$work/colours"
shot last-still >/dev/null

key Next
wait_for 5 page_shows m-moving.webp || fail "the animated WebP did not come last"
wait_for 8 placed 255,0,0 || fail "the animated WebP does not show its red frame"
wait_for 5 placed 0,0,255 || fail "the animated WebP does not move to its blue frame"
wait_for 5 placed 255,0,0 || fail "the animated WebP does not loop"
shot moving >/dev/null

key Escape
wait_end 10
echo "ok"
