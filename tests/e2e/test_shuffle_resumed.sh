#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --shuffle: every picture once per cycle, and a show started again goes on
# with the pictures its cycle has not shown; the next cycle does not begin
# with the picture that ended the last.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
for name in a b c d; do convert -size 640x480 xc:'#808080' "$pictures/$name.jpg"; done

# shown: the bare name of the picture the page shows.
shown() { grep -ao 'src="[^"]*"' "$page" | sed 's|.*/||; s|"$||'; }
# next: Page Down, and the picture it brought.
next() {
  local before
  before=$(page_stamp)
  key Next
  wait_for 10 eval 'stepped_since "$before"' || fail "Page Down did not step"
  shown
}

start_kalivue "$pictures" --shuffle
wait_for 10 eval '[ -n "$(shown)" ]' || fail "no first picture"
first_run=("$(shown)")
first_run+=("$(next)")
key Escape
wait_end 10
state=$HOME/.local/state/kalivue/shuffle
[ -f "$state" ] || fail "no state file under XDG_STATE_HOME"

start_kalivue "$pictures" --shuffle
wait_for 10 eval '[ -n "$(shown)" ]' || fail "no first picture after the restart"
second_run=("$(shown)")
second_run+=("$(next)")
all=$(printf '%s\n' "${first_run[@]}" "${second_run[@]}" | sort | tr '\n' ' ')
[ "$all" = "a.jpg b.jpg c.jpg d.jpg " ] ||
  fail "the cycle did not go on with the pictures not shown: ${first_run[*]} then ${second_run[*]}"
# The cycle is over: the next one does not begin with its last picture.
seam=$(next)
[ "$seam" != "${second_run[1]}" ] || fail "the new cycle began with the last picture again"
[ "$(message_count)" -eq 0 ] || fail "messages: $(messages)"
key Escape
wait_end 10
echo "ok"
