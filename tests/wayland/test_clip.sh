#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On Wayland: a clip plays at its page's place (its colours change on
# screen), fitted and centred as a picture is.
source "$(dirname "$0")/lib.sh"
command -v ffmpeg >/dev/null || fail "ffmpeg is missing (scripts/deps.sh test)"

pictures=$work/pictures
mkdir "$pictures"
ffmpeg -v error -y -f lavfi -i color=c=red:size=640x480:rate=25:duration=4 \
  -f lavfi -i color=c=blue:size=640x480:rate=25:duration=4 -filter_complex concat=n=2:v=1:a=0 \
  -c:v libx264 -pix_fmt yuv420p "$pictures/b.mp4"

# dominant X Y: the channel that stands out in a screenshot at X, Y.
dominant() {
  local file r g b
  file=$(shot probe) || return 1
  IFS=, read -r r g b <<<"$(pixel "$file" "$1" "$2")"
  if ((r > 150 && g < 100 && b < 100)); then echo red
  elif ((b > 150 && r < 100 && g < 100)); then echo blue
  else echo other; fi
}

start_weston 1024x768
start_kalivue "$pictures"
wait_for 10 page_shows b.mp4 || fail "the clip's page was not written"
wait_for 10 eval '[ "$(dominant 512 384)" = red ]' || fail "the clip's first colour is not on screen"
wait_for 15 eval '[ "$(dominant 512 384)" = blue ]' || fail "the clip did not play on"
file=$(shot blue)
near "$(pixel "$file" 190 384)" 0,0,0 || fail "the margin left of the clip is not black"
quit
echo "ok"
