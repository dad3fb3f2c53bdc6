#!/usr/bin/env bash
# A folder of 100,000 pictures: the show starts, End, Home and Page Down
# reach the right ones, and Escape ends it at once.
source "$(dirname "$0")/lib.sh"

make_hostile many
folder=$work/hostile/many

started=$SECONDS
start_kalivue "$folder"
wait_for 20 page_shows p000000.jpg || fail "the first of 100,000 pictures did not come"
echo "first picture after $((SECONDS - started)) s"
key End
wait_for 5 page_shows p099999.jpg || fail "End did not reach the last picture"
key Home
wait_for 5 page_shows p000000.jpg || fail "Home did not come back to the first picture"
key Next
wait_for 5 page_shows p000001.jpg || fail "Page Down did not step"
key Prior
key Prior
wait_for 5 page_shows p099999.jpg || fail "Page Up did not wrap to the last picture"
key Escape
wait_end 5
echo "ok"
