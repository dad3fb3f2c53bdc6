#!/usr/bin/env bash
# Black first, then each picture in turn, fitted and centred, with the
# transition line for automatic changes and without it after Page Down.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 800x600 xc:'#ff0000' "$pictures/a.jpg"
convert -size 2048x1024 xc:'#00ff00' "$pictures/b.bmp"
convert -size 384x768 xc:'#0000ff' "$pictures/c.gif"

start_kalivue "$pictures"
wait_for 5 page_shows a.jpg || fail "a.jpg did not come first"
has_transition || fail "an automatic change without the transition line"
# 800 x 600 on 1024 x 768 stands at 112, 84; the transition lasts 2 s.
wait_for 6 screen_colour 512 384 255,0,0 || fail "a.jpg is not on screen"
sleep 2.2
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
wait_for 9 page_shows b.bmp || fail "b.bmp did not follow"
midway=0
for _ in 1 2 3 4 5 6 7 8; do
  share=$(green_share)
  (($(echo "$share > 0.03 && $share < 0.63" | bc))) && midway=1 && break
  sleep 0.2
done
((midway)) || fail "the transition to b.bmp showed no frame between the two pictures"
wait_for 6 screen_colour 512 384 0,255,0 || fail "b.bmp is not on screen"
sleep 2.2
file=$(shot b)
near "$(pixel "$file" 512 130)" 0,255,0 || fail "b.bmp is not fitted to the width"
near "$(pixel "$file" 512 126)" 0,0,0 || fail "the band above b.bmp is not black"

key Next
wait_for 3 page_shows c.gif || fail "Page Down did not step to c.gif"
has_transition && fail "a step by hand carries the transition line"
wait_for 3 screen_colour 512 384 0,0,255 || fail "c.gif is not on screen at once"
shot c >/dev/null

key Home
wait_for 3 page_shows a.jpg || fail "Home did not go back to a.jpg"
key Prior
wait_for 3 page_shows c.gif || fail "Page Up on the first picture did not wrap to the last"
key End
sleep 0.3
page_shows c.gif || fail "End did not show the last picture"

key Escape
wait_end 10
[ ! -e "$page" ] || fail "Escape left the page file behind"
echo "ok"
