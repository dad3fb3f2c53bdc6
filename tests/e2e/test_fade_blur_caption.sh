#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Chosen on the command line: the cross-fade passes through a blend of the
# two pictures, a portrait stands on its own blurred and darkened copy, and
# the caption (the day the photo was taken, in the desktop's language) comes
# in the bottom-left corner once the fade has ended.
source "$(dirname "$0")/lib.sh"

pictures=$work/pictures
mkdir "$pictures"
# Portraits: 384 x 768 stands at 320, 0 on 1024 x 768.
convert -size 384x768 xc:'#ff0000' "$pictures/a.jpg"
convert -size 384x768 xc:'#0000ff' "$pictures/b.jpg"
touch -d '2023-07-14 12:00' "$pictures/a.jpg" "$pictures/b.jpg"

LANG=fr_FR.UTF-8 LC_ALL= start_kalivue "$pictures" --transition fade --fill blur --caption
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
grep -aq 'blendTrans(Duration=2)' "$page" || fail "the page does not ask for the cross-fade"
grep -aq '<div id="Legende">14 juillet 2023</div>' "$page" || fail "the page has no French caption"

# Screenshots of the centre from now on, until one falls inside the fade
# from a.jpg to b.jpg (red and blue mixed) or b.jpg is all there.
midway=0
limit=$((SECONDS + 40))
while ((SECONDS < limit)); do
  import -display "$DISPLAY" -window root -crop 64x64+480+352 +repage "$work/mid.png"
  IFS=, read -r r g b <<<"$(pixel "$work/mid.png" 32 32)"
  echo "centre $r,$g,$b" >>"$work/samples"
  if ((r > 25 && b > 25 && g < 30)); then
    midway=1
    mkdir -p "$E2E_SHOTS"
    cp "$work/mid.png" "$E2E_SHOTS/$test_name-midway-centre.png"
  fi
  ((b > 250)) && still && break
done
page_shows b.jpg || fail "b.jpg did not follow"
((midway)) || fail "the cross-fade showed no frame between the two pictures: $(tr '\n' ' ' <"$work/samples")"

file=$(shot blurred)
near "$(pixel "$file" 512 384)" 0,0,255 || fail "b.jpg is not on screen"
side=$(pixel "$file" 100 300)
IFS=, read -r r g b <<<"$side"
((b > 60 && b < 180 && r < 30 && g < 30)) || fail "beside the portrait: $side, not its blue darkened"
# The caption: light text on a dark band in the bottom-left corner.
light=$(convert "$file" -crop 300x60+0+708 -threshold 60% -format '%[fx:int(mean*w*h)]' info:)
((light > 20)) || fail "no caption in the bottom-left corner ($light light pixels)"

key Escape
wait_end 10
