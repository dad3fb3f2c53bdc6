#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Clips among photos: a clip plays at its page's place (its colours change on
# screen) and its slide lasts the clip, not the delay; a Live Photo (a still
# and its short clip of the same name) is one slide, and with
# --live-photos motion its clip plays over it once; a Motion Photo likewise;
# a clip whose frames cannot be decoded gives the notice in unattended mode
# and the next slide at once; with --clip-sound the background music pauses
# for the clip and is heard again after it.
source "$(dirname "$0")/lib.sh"
command -v ffmpeg >/dev/null || fail "ffmpeg is missing (scripts/deps.sh test)"

# hue X Y: the colour that dominates the screen at X, Y: red, green, blue,
# yellow, magenta, grey or black.
hue() {
  local file=$work/hue.png r g b
  import -display "$DISPLAY" -window root "$file"
  IFS=, read -r r g b <<<"$(pixel "$file" "$1" "$2")"
  if ((r > 150 && g > 150 && b < 90)); then echo yellow
  elif ((r > 150 && b > 150 && g < 90)); then echo magenta
  elif ((r > 150 && g < 90 && b < 90)); then echo red
  elif ((g > 150 && r < 90 && b < 90)); then echo green
  elif ((b > 150 && r < 90 && g < 90)); then echo blue
  elif ((r < 30 && g < 30 && b < 30)); then echo black
  else echo grey; fi
}

# colour_clip FILE SECONDS COLOUR...: 640 x 480, each colour for SECONDS.
colour_clip() {
  local file=$1 seconds=$2 inputs=() n=0
  shift 2
  for colour in "$@"; do
    inputs+=(-f lavfi -i "color=c=$colour:size=640x480:rate=25:duration=$seconds")
    n=$((n + 1))
  done
  ffmpeg -v error -y "${inputs[@]}" -filter_complex "concat=n=$n:v=1:a=0" -c:v libx264 -pix_fmt yuv420p \
    -movflags +faststart "$file"
}

# 1. A clip plays in the show and its slide lasts the clip.
pictures=$work/pictures
mkdir "$pictures"
convert -size 1024x768 xc:'#808080' "$pictures/a.jpg"
colour_clip "$pictures/b.mp4" 3 red lime blue yellow
start_kalivue "$pictures"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
wait_for 20 page_shows b.mp4 || fail "the clip did not come after a.jpg"
grep -aq '<video src="[^"]*/b.mp4" width="640" height="480" autoplay muted>' "$page" ||
  fail "the clip's page has no video line: $(grep -a video "$page")"
shown_b=$(page_time)
seen=" "
while page_shows b.mp4 && ((SECONDS < 60)); do
  colour=$(hue 512 384)
  [[ $seen == *" $colour "* ]] || seen+="$colour "
  [ -z "${reveal_shot:-}" ] && ! still && reveal_shot=$(shot clip-in-reveal)
done
[[ $seen == *" green "* && $seen == *" blue "* && $seen == *" yellow "* ]] ||
  fail "the clip's colours did not all show on screen: $seen"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come back after the clip"
lasted=$(seconds_between "$shown_b" "$(page_time)")
# Two seconds of transition, then twelve of clip; the delay is seven.
within 13 "$lasted" 16.5 || fail "the clip's slide lasted $lasted s, not its length"
key Escape
wait_end 10

# 2. A Live Photo is one slide: the still; with motion, its clip once.
live=$work/live
mkdir "$live"
convert -size 1024x768 xc:'#808080' "$live/IMG_1.JPG"
colour_clip "$live/IMG_1.MOV" 2 magenta
convert -size 1024x768 xc:'#0000ff' "$live/c.jpg"
: >"$work/kalivue.log"
start_kalivue "$live"
wait_for 10 page_shows IMG_1.JPG || fail "the Live Photo's still did not come first"
wait_for 20 page_shows c.jpg || fail "c.jpg did not follow the still"
wait_for 20 page_shows IMG_1.JPG || fail "the show did not go round to the still"
grep -aq 'IMG_1.MOV' "$page" && fail "the still's page names its clip without --live-photos motion"
key Escape
wait_end 10

start_kalivue "$live" --live-photos motion
wait_for 10 grep -aq 'poster="[^"]*/IMG_1.JPG"' "$page" || fail "motion: the still did not come first"
grep -aq '<video src="[^"]*/IMG_1.MOV" poster="[^"]*/IMG_1.JPG"' "$page" ||
  fail "motion: the still's page does not play its clip: $(grep -a -e video -e img "$page")"
wait_for 10 eval '[ "$(hue 512 384)" = magenta ]' || fail "motion: the Live Photo's clip did not play"
wait_for 10 eval '[ "$(hue 512 384)" = grey ]' || fail "motion: the still did not come back after its clip"
grep -aq 'poster="[^"]*/IMG_1.JPG"' "$page" || fail "motion: the slide did not stay the still's"
key Escape
wait_end 10

# 2b. A Motion Photo (an MP4 after the JPEG's end, named by its XMP) shows
# its still; with motion, its clip plays once over it.
motion=$work/motion
mkdir "$motion"
convert -size 1024x768 xc:'#808080' "$work/still.jpg"
colour_clip "$work/embedded.mp4" 2 magenta
python3 - "$work/still.jpg" "$work/embedded.mp4" "$motion/PXL_1.MP.jpg" <<'PY'
import sys
jpeg, clip = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
xmp = ('http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
       'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" '
       'xmlns:GCamera="http://ns.google.com/photos/1.0/camera/" '
       'xmlns:Container="http://ns.google.com/photos/1.0/container/" '
       'xmlns:Item="http://ns.google.com/photos/1.0/container/item/" GCamera:MotionPhoto="1">'
       '<Container:Directory><rdf:Seq><rdf:li rdf:parseType="Resource"><Container:Item Item:Mime="image/jpeg" '
       'Item:Semantic="Primary" Item:Length="0"/></rdf:li><rdf:li rdf:parseType="Resource"><Container:Item '
       'Item:Mime="video/mp4" Item:Semantic="MotionPhoto" Item:Length="%d"/></rdf:li></rdf:Seq>'
       '</Container:Directory></rdf:Description></rdf:RDF></x:xmpmeta>' % len(clip)).encode()
app1 = b'\xff\xe1' + (len(xmp) + 2).to_bytes(2, 'big') + xmp
open(sys.argv[3], 'wb').write(jpeg[:2] + app1 + jpeg[2:] + clip)
PY
convert -size 1024x768 xc:'#0000ff' "$motion/z.jpg"
start_kalivue "$motion"
wait_for 10 page_shows PXL_1.MP.jpg || fail "the Motion Photo's still did not come first"
[ "$(hue 512 384)" = grey ] || wait_for 10 eval '[ "$(hue 512 384)" = grey ]' || fail "the Motion Photo's still is not on screen"
key Escape
wait_end 10
start_kalivue "$motion" --live-photos motion
wait_for 10 grep -aq '<video src="[^"]*/PXL_1.MP.jpg" poster="[^"]*/PXL_1.MP.jpg"' "$page" ||
  fail "motion: the Motion Photo's page does not play its clip: $(grep -a -e video -e img "$page")"
wait_for 10 eval '[ "$(hue 512 384)" = magenta ]' || fail "motion: the Motion Photo's clip did not play"
wait_for 10 eval '[ "$(hue 512 384)" = grey ]' || fail "motion: the still did not come back after the Motion Photo's clip"
key Escape
wait_end 10

# 3. Unattended: a clip whose frames cannot be decoded is a notice and the
# next slide comes at once.
broken=$work/broken
mkdir "$broken"
convert -size 1024x768 xc:'#ff0000' "$broken/a.jpg"
colour_clip "$broken/b.mp4" 4 lime
# The header stays; every frame's bytes become noise.
size=$(stat -c %s "$broken/b.mp4")
media=$(($(grep -obUa mdat "$broken/b.mp4" | head -1 | cut -d: -f1) + 4))
head -c $((size - media)) /dev/urandom | dd of="$broken/b.mp4" bs=1 seek=$media conv=notrunc status=none
convert -size 1024x768 xc:'#0000ff' "$broken/c.jpg"
: >"$work/kalivue.log"
start_kalivue "$broken" --unattended
wait_for 20 page_shows b.mp4 || fail "unattended: the broken clip's page was not written"
shown_b=$(page_time)
wait_for 15 page_shows c.jpg || fail "unattended: the show stopped at the broken clip"
lasted=$(seconds_between "$shown_b" "$(page_time)")
within 0 "$lasted" 6 || fail "unattended: c.jpg came $lasted s after the broken clip, not at once"
wait_for 5 eval '[ "$(message_count)" -ge 1 ]' || fail "unattended: the broken clip was not reported"
message_box >/dev/null && fail "unattended: a message box came up"
key Escape
wait_end 10

# 4. --clip-sound: the music pauses for a clip with sound and goes on after.
sound=$work/sound
mkdir "$sound"
convert -size 1024x768 xc:'#0000ff' "$sound/a.jpg"
ffmpeg -v error -y -f lavfi -i "color=c=red:size=320x240:rate=25:duration=6" \
  -f lavfi -i "sine=frequency=440:duration=6" -shortest -c:v libx264 -pix_fmt yuv420p -c:a aac "$sound/b.mp4"
sox -n -r 44100 -c 2 -b 16 "$sound/music.wav" synth 30 sine 220
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/music.raw
export KALIVUE_MPV_OPTIONS="ao=pcm,ao-pcm-file=$work/clip.wav"
: >"$work/kalivue.log"
start_kalivue "$sound" --clip-sound
wait_for 20 page_shows b.mp4 || fail "sound: the clip did not come"
wait_for 15 test -s "$work/clip.wav" || fail "sound: the clip's sound was not played"
wait_for 10 eval '[ "$(hue 512 384)" = red ]' || fail "sound: the clip is not on screen"
# While the clip's sound plays, the music writes nothing but silence (past
# a quarter of a second the device had mixed ahead).
wait_for 10 eval '[ "$(stat -c %s "$work/clip.wav")" -gt 100000 ]' || fail "sound: the clip's sound stopped"
hushed=$(($(stat -c %s "$work/music.raw") + 44100))
wait_for 10 eval '[ "$(stat -c %s "$work/clip.wav")" -gt 300000 ]' || fail "sound: the clip's sound stopped"
# tail may be cut short by head: its SIGPIPE is no failure.
under=$({ tail -c +$((hushed + 1)) "$work/music.raw" || true; } | head -c 176400 | tr -d '\0' | wc -c)
[ "$under" -eq 0 ] || fail "sound: the music went on under the clip's sound"
wait_for 20 page_shows a.jpg || fail "sound: a.jpg did not follow the clip"
after=$(stat -c %s "$work/music.raw")
wait_for 10 eval '[ "$(tail -c +$((after + 1)) "$work/music.raw" | tr -d "\0" | wc -c)" -gt 1000 ]' ||
  fail "sound: the music was not heard again after the clip"
key Escape
wait_end 10
echo "ok"
