#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On Wayland, X1 at scale 1 and X2 at scale 2 (see two_screens.sh): a picture
# of one-pixel stripes as large as X2 in device pixels, shown on X1 and then
# moved to X2 through the menu's Écran, is written again for X2's logical
# size and drawn there 1:1 in device pixels, every stripe pure black or pure
# white.
source "$(dirname "$0")/lib.sh"
source "$here/two_screens.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 1600x1200 pattern:vertical2 -type bilevel "$pictures/stripes.gif"
start_two_screens 2
slow_show

start_on "$pictures" --screen X1
wait_for 10 grep -aq 'width="720" height="540"' "$page" || fail "the stripes are not fitted to X1"
send key F1
wait_for 5 host_not 0,0,0 30 30 || fail "F1 did not open the menu"
screens_level 0
send key Down
send key Return
wait_for 5 refitted 'width="800" height="600"' || fail "the stripes are not written again for X2"

# sharp_on_x2: a band across the middle of X2 holds only black and white, in
# equal shares, alternating column by column.
sharp_on_x2() {
  local file colours
  file=$(host_shot x2) || return 1
  colours=$(convert "$file" -crop 400x4+1800+598 +repage -format %c histogram:info: | awk '{print $1, $3}' | sort)
  [ "$colours" = "800: #000000
800: #FFFFFF" ] && [ "$(pixel "$file" 2000 600)" != "$(pixel "$file" 2001 600)" ]
}
wait_for 10 sharp_on_x2 || fail "the stripes are blurred on X2 at scale 2"
quit
echo "ok"
