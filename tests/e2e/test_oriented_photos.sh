#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Portrait photos stored sideways with an EXIF orientation (6: turn a quarter
# clockwise, 8: anticlockwise) show upright, fitted as portraits.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
# Stored 1200 x 800: red, green over blue, yellow.
"$E2E_TOOLS/make-oriented-photo" "$pictures/a-turned-right.jpg" 6
"$E2E_TOOLS/make-oriented-photo" "$pictures/b-turned-left.jpg" 8

# upright TOP_LEFT TOP_RIGHT BOTTOM_LEFT BOTTOM_RIGHT: the screen shows a
# 800 x 1200 picture fitted to 1024 x 768 (512 x 768 from x = 256) with these
# quadrant colours, from the top of the screen to its bottom, and black
# beside it.
upright() {
  local file=$work/probe.png
  import -display "$DISPLAY" -window root "$file"
  near "$(pixel "$file" 384 192)" "$1" && near "$(pixel "$file" 640 192)" "$2" &&
    near "$(pixel "$file" 384 576)" "$3" && near "$(pixel "$file" 640 576)" "$4" &&
    near "$(pixel "$file" 260 576)" "$3" && near "$(pixel "$file" 764 576)" "$4" &&
    near "$(pixel "$file" 251 576)" 0,0,0 && near "$(pixel "$file" 773 576)" 0,0,0 &&
    near "$(pixel "$file" 384 3)" "$1" && near "$(pixel "$file" 640 764)" "$4"
}
red=255,0,0 green=0,255,0 blue=0,0,255 yellow=255,255,0

start_kalivue "$pictures"
wait_for 5 page_shows a-turned-right.jpg || fail "a-turned-right.jpg did not come first"
wait_for 8 upright $blue $red $yellow $green || fail "orientation 6 is not upright and fitted as a portrait"
shot turned-right >/dev/null

key Next
wait_for 3 page_shows b-turned-left.jpg || fail "Page Down did not step to b-turned-left.jpg"
wait_for 5 upright $green $yellow $red $blue || fail "orientation 8 is not upright and fitted as a portrait"
shot turned-left >/dev/null

key Escape
wait_end 10
echo "ok"
