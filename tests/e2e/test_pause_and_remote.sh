#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Space pauses the automatic show (a pause mark shows) and Space again lets
# it go on, the next picture one full delay later. The desktop's remote
# (MPRIS on a private session bus) steps like Page Down, pauses like Space
# and says which picture is on screen.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/remote.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 1024x768 xc:'#ff0000' "$pictures/a.jpg"
convert -size 1024x768 xc:'#00ff00' "$pictures/b.jpg"
convert -size 1024x768 xc:'#0000ff' "$pictures/c.jpg"

# unchanged_for SECONDS STAMP: the page stays as STAMP says for that long.
unchanged_for() {
  local until
  until=$(echo "$(now) + $1" | bc)
  while within 0 "$(seconds_between "$(now)" "$until")" 1000; do
    [ "$(page_stamp)" = "$2" ] || return 1
    sleep 0.2
  done
}

start_kalivue "$pictures"
wait_for 10 page_shows a.jpg || fail "a.jpg did not come first"
wait_for 10 eval 'screen_colour 512 384 255,0,0 && still' || fail "a.jpg is not on screen"

# Space: paused, with the mark (two light bars) in the top-right corner.
stamp=$(page_stamp)
key space
wait_for 5 screen_colour 951 64 240,240,240 || fail "no pause mark after Space"
shot paused >/dev/null
# Longer than the show's 7-second delay: no picture comes.
unchanged_for 8.5 "$stamp" || fail "the show went on while paused"
key space
resumed=$(now)
wait_for 15 eval 'page_written_since "$stamp" && page_shows b.jpg' || fail "Space again did not let the show go on"
has_transition || fail "the picture after the pause came without its transition"
within 6.5 "$(seconds_between "$resumed" "$(page_time)")" 8.5 || fail "the next picture did not come one delay after Space"

# The remote: Next steps at once, and the metadata follow the show.
wait_for 10 status_is Playing || fail "the remote does not see the show playing"
stamp=$(page_stamp)
remote Next
wait_for 10 eval 'stepped_since "$stamp" && page_shows c.jpg' || fail "the remote's Next did not step to c.jpg"
wait_for 10 eval 'property Metadata | grep -q "xesam:title.: <.c.jpg.>"' || fail "the metadata do not name c.jpg"
metadata=$(property Metadata)
grep -q "'xesam:url': <'file://$pictures/c.jpg'>" <<<"$metadata" || fail "no xesam:url in $metadata"
grep -q "'mpris:artUrl': <'file://$pictures/c.jpg'>" <<<"$metadata" || fail "no mpris:artUrl in $metadata"

# PlayPause pauses as Space does, and says so to those listening.
gdbus monitor --session --dest org.mpris.MediaPlayer2.kalivue >"$work/monitor.log" 2>&1 &
monitor=$!
wait_for 5 grep -q "is owned by" "$work/monitor.log" || fail "gdbus monitor did not start"
remote PlayPause
wait_for 5 status_is Paused || fail "PlayPause did not pause the show"
wait_for 5 screen_colour 951 64 240,240,240 || fail "no pause mark after PlayPause"
wait_for 5 grep -q "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'PlaybackStatus': <'Paused'>}" \
  "$work/monitor.log" || fail "no PropertiesChanged for the pause: $(cat "$work/monitor.log")"
remote PlayPause
wait_for 5 status_is Playing || fail "PlayPause again did not let the show go on"
kill "$monitor"

key Escape
wait_end 10
