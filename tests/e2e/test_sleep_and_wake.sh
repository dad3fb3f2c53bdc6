#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A frame started outside its awake hours sleeps: black, no page written,
# an idle process, the remote saying Stopped. A key wakes it with the first
# picture; the remote's Stop puts it back to sleep and its Play wakes it
# with the next picture.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/remote.sh"

pictures=$work/pictures
mkdir "$pictures"
convert -size 1024x768 xc:'#ff0000' "$pictures/a.jpg"
convert -size 1024x768 xc:'#00ff00' "$pictures/b.jpg"
convert -size 1024x768 xc:'#0000ff' "$pictures/c.jpg"

# cpu_seconds: the program's user and system time so far.
cpu_seconds() {
  local fields
  read -ra fields < <(sed 's/.*) //' "/proc/$kalivue_pid/stat")
  echo "scale=3; (${fields[11]} + ${fields[12]}) / $(getconf CLK_TCK)" | bc
}

# Awake an hour a day, three hours from now: asleep for the whole test.
hour=$((10#$(date +%H)))
schedule=$(printf '%02d:00-%02d:00' $(((hour + 3) % 24)) $(((hour + 4) % 24)))

start_kalivue "$pictures" --awake "$schedule"
wait_for 10 status_is Stopped || fail "the remote does not see the frame asleep"
wait_for 10 screen_colour 512 384 0,0,0 || fail "the sleeping frame is not black"
# "No page" is the point here: a fixed wait, longer than the 7-second delay.
stamp=$(page_stamp)
cpu=$(cpu_seconds)
sleep 8
[ "$(page_stamp)" = "$stamp" ] || fail "the sleeping frame wrote a page"
page_shows a.jpg && fail "the sleeping frame showed a picture"
used=$(echo "$(cpu_seconds) - $cpu" | bc)
within -1 "$used" 0.3 || fail "the sleeping frame used $used s of CPU in 8 s"
screen_colour 512 384 0,0,0 || fail "the sleeping frame is no longer black"

# A key wakes it, and only wakes it: the show begins, not paused.
key space
wait_for 10 eval 'page_written_since "$stamp" && page_shows a.jpg' || fail "a key did not wake the frame"
wait_for 10 eval 'screen_colour 512 384 255,0,0 && still' || fail "a.jpg is not on screen after the wake"
wait_for 5 status_is Playing || fail "the remote does not see the frame awake"

# The remote's Stop: asleep again, black; its Play: awake, the next picture.
remote Stop
wait_for 5 status_is Stopped || fail "Stop did not put the frame to sleep"
wait_for 10 screen_colour 512 384 0,0,0 || fail "the frame put to sleep is not black"
shot asleep >/dev/null
stamp=$(page_stamp)
remote Play
wait_for 5 status_is Playing || fail "Play did not wake the frame"
wait_for 10 eval 'page_written_since "$stamp" && page_shows b.jpg' || fail "the frame woke without the next picture"
wait_for 10 eval 'screen_colour 512 384 0,255,0 && still' || fail "b.jpg is not on screen after Play"

key Escape
wait_end 10
