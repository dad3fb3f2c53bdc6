#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A sound track that is broken or of the wrong kind gives one message and
# the pictures are shown all the same; a track deleted while it plays goes
# on (and loops) without a message; with no usable audio device the show
# runs silently.
source "$(dirname "$0")/lib.sh"

make_hostile sound

for case in broken wrong-kind; do
  folder=$work/hostile/sound/$case
  before=$(fingerprint "$folder")
  launch_kalivue "$folder"
  wait_for 10 eval '[ "$(message_count)" -gt 0 ]' || fail "$case: the track gave no message"
  messages | grep -q '^Kalivue : .' || fail "$case: an empty message"
  close_box
  wait_for 10 page_shows a.jpg || fail "$case: the pictures were not shown after the message"
  wait_for 10 screen_colour 512 384 255,0,0 || fail "$case: a.jpg is not on screen"
  [ "$(message_count)" -eq 1 ] || fail "$case: more than one message: $(messages)"
  key Escape
  wait_end 10
  [ "$(fingerprint "$folder")" = "$before" ] || fail "$case: a file of the folder was changed"
  stop_xvfb
  : >"$work/kalivue.log"
done

# What would be heard goes to a file, through SDL's disk driver.
folder=$work/hostile/sound/playing
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/heard.raw
start_kalivue "$folder"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
wait_for 10 test -s "$work/heard.raw" || fail "the track is not playing"
rm "$folder/music.wav"
heard=$(stat -c %s "$work/heard.raw")
# Three seconds more heard (44.1 kHz, 16-bit stereo): the two-second track
# has looped since its file went.
wait_for 30 eval '[ "$(stat -c %s "$work/heard.raw")" -gt $((heard + 3 * 176400)) ]' ||
  fail "the sound stopped when its file was deleted"
# The last half second (44.1 kHz, 16-bit stereo), read whole: it is longer
# than the gap between two rounds of the track, shorter than the silence a
# failed restart would leave.
sounding=$(tail -c 88200 "$work/heard.raw" | tr -d '\0' | wc -c)
[ "$sounding" -gt 0 ] || fail "silence after the track was deleted"
key Next
wait_for 10 page_shows b.jpg || fail "Page Down did not step once the track was deleted"
running || fail "the program ended"
[ "$(message_count)" -eq 0 ] || fail "messages: $(messages)"
key Escape
wait_end 10
stop_xvfb

# No usable device: ALSA with no sound card, or none named at all.
folder=$work/hostile/sound/wrong-kind
rm "$folder/music.mid"
cp "$work/hostile/sound/broken/a.jpg" "$folder/b.jpg"
for driver in alsa nosuchdriver; do
  : >"$work/kalivue.log"
  export SDL_AUDIODRIVER=$driver
  # A playable track again, taken from the generator's other folder.
  "$E2E_TOOLS/make-hostile-folders" sound "$work/again" >/dev/null
  cp "$work/again/playing/music.wav" "$folder/music.wav"
  start_kalivue "$folder"
  wait_for 10 page_shows a.jpg || fail "$driver: the show did not start"
  [ "$(message_count)" -eq 0 ] || fail "$driver: messages: $(messages)"
  key Escape
  wait_end 10
  stop_xvfb
done
nothing_written_outside_page_folder
echo "ok"
