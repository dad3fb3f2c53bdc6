#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A folder of 100,000 pictures: the show starts, End, Home and Page Down
# reach the right ones, and Escape ends it at once.
source "$(dirname "$0")/lib.sh"

make_hostile many
folder=$work/hostile/many

started=$SECONDS
start_kalivue "$folder"
wait_for 20 page_shows p000000.jpg || fail "the first of 100,000 pictures did not come"
echo "first picture after $((SECONDS - started)) s"
step End p099999.jpg "End did not reach the last picture"
step Home p000000.jpg "Home did not come back to the first picture"
step Next p000001.jpg "Page Down did not step"
step Prior p000000.jpg "Page Up did not step back"
step Prior p099999.jpg "Page Up did not wrap to the last picture"
key Escape
wait_end 10
echo "ok"
