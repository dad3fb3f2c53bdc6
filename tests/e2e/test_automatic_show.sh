#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black first, then each picture in turn, fitted and centred, with the
# transition line for automatic changes and without it after a step by
# hand (End, Home, Page Down, Page Up).
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 2048x1024 xc:'#00ff00' "$pictures/b.bmp"
convert -size 384x768 xc:'#0000ff' "$pictures/c.gif"

start_kalivue "$pictures"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
has_transition || fail "an automatic change without the transition line"
# 800 x 600 on 1024 x 768 stands at 112, 84.
wait_for 10 screen_colour 512 384 255,0,0 || fail "a.jpg is not on screen"
wait_for 10 still || fail "the reveal of a.jpg did not end"
file=$(shot a)
near "$(pixel "$file" 113 85)" 255,0,0 || fail "a.jpg's top-left corner is not in place"
near "$(pixel "$file" 110 85)" 0,0,0 || fail "the margin left of a.jpg is not black"
near "$(pixel "$file" 911 683)" 255,0,0 || fail "a.jpg's bottom-right corner is not in place"
near "$(pixel "$file" 913 686)" 0,0,0 || fail "the margin below a.jpg is not black"

# The share of the screen that is b.bmp's green: 2/3 once it is all there.
green_share() {
  import -display "$DISPLAY" -window root "$work/mid.png"
  convert "$work/mid.png" -fill black +opaque '#00ff00' -format '%[fx:3*mean]' info:
}
wait_for 15 page_shows b.bmp || fail "b.bmp did not follow"
# Screenshots until one falls inside the reveal, or the reveal is over.
midway=0
limit=$((SECONDS + 20))
while ((SECONDS < limit)); do
  share=$(green_share)
  within 0.03 "$share" 0.63 && midway=1 && break
  within 0.63 "$share" 1 && still && break
done
((midway)) || fail "the transition to b.bmp showed no frame between the two pictures"
wait_for 10 screen_colour 512 384 0,255,0 || fail "b.bmp is not on screen"
wait_for 10 still || fail "the reveal of b.bmp did not end"
file=$(shot b)
near "$(pixel "$file" 512 130)" 0,255,0 || fail "b.bmp is not fitted to the width"
near "$(pixel "$file" 512 126)" 0,0,0 || fail "the band above b.bmp is not black"

# The show's tick may come at any time until a first step by hand, which
# restarts its pace: End steps to c.gif from wherever the show is.
step End c.gif "End did not step to the last picture"
# At once: the first frame drawn for it shows it whole.
wait_for 10 screen_colour 512 384 0,0,255 || fail "c.gif is not on screen"
still || fail "c.gif came with a transition"
shot c >/dev/null
step Home a.jpg "Home did not go back to a.jpg"
step Next b.bmp "Page Down did not step to b.bmp"
step Prior a.jpg "Page Up did not step back to a.jpg"
step Prior c.gif "Page Up on the first picture did not wrap to the last"

key Escape
wait_end 10
[ ! -e "$page" ] || fail "Escape left the page file behind"
echo "ok"
