#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Chosen on the command line: the cross-fade passes through a blend of the
# two pictures, a portrait stands on its own blurred and darkened copy, and
# the caption (the day the photo was taken, in the desktop's language) comes
# in the bottom-left corner once the fade has ended; it does on the first
# slide of a show too, and on that of a folder chosen in the menu.
source "$(dirname "$0")/lib.sh"

# caption_shown: light text on a dark band in the bottom-left corner now.
caption_shown() {
  local light
  import -display "$DISPLAY" -window root -crop 300x60+0+708 +repage "$work/corner.png"
  light=$(convert "$work/corner.png" -threshold 60% -format '%[fx:int(mean*w*h)]' info:)
  ((light > 20))
}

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
caption_shown || fail "no caption in the bottom-left corner"

key Escape
wait_end 10

# The first slide, after the start and after "&Autre diaporama". The wipe
# from the left ends on a strip on the right, painted with the caption.
first=$work/first
second=$work/second
mkdir "$first" "$second"
convert -size 384x768 xc:'#00ff00' "$first/c.jpg"
convert -size 384x768 xc:'#ffff00' "$second/z.jpg"
touch -d '2023-07-14 12:00' "$first/c.jpg" "$second/z.jpg"
slow_show
LANG=fr_FR.UTF-8 LC_ALL= start_kalivue "$first" --transition 6 --caption
wait_for 10 page_shows c.jpg || fail "c.jpg did not come first"
wait_for 10 caption_shown || fail "no caption on the first slide of the show"
open_picker
xdotool type --delay 5 "$second"
key Return
# The black page of the new start takes the old caption away.
wait_for 10 page_shows z.jpg || fail "the show did not restart in the chosen folder"
wait_for 10 caption_shown || fail "no caption on the first slide after choosing another folder"
shot other-folder >/dev/null

key Escape
wait_end 10
