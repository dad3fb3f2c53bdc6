#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wake-ups of a show while nothing moves on screen: the context switches of
# each of Kalivue's threads (from /proc) over a still stretch, in automatic
# mode (between the end of one reveal and the next slide) and in manual mode
# (SECONDS with the bar up), with and without music (SDL's disk driver writing
# to /dev/null, as a sound card would be fed).
#
#   wakeups.sh [-b BUILD] [-d SECONDS]
#
# A benchmark helper, not a test: ./test.sh does not run it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build}
seconds=30
while getopts "b:d:" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    d) seconds=$OPTARG ;;
    *) sed -n '2,10p' "$0" >&2; exit 2 ;;
  esac
done
export KALIVUE=$build/src/app/kalivue
# shellcheck source=../../tests/e2e/lib.sh
source "$repo/tests/e2e/lib.sh"

# switches: "tid:name count" per thread, voluntary and not.
switches() {
  local task
  for task in /proc/"$kalivue_pid"/task/*; do
    printf '%s:%s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
      "$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")"
  done | sort
}

# report LABEL BEFORE AFTER SECONDS: wake-ups per kind of thread over the
# stretch (threads that came or went meanwhile count from 0 or up to their end).
report() {
  join -a 2 -e 0 -o 0,1.2,2.2 <(echo "$2") <(echo "$3") |
    awk -v label="$1" -v s="$4" '{ sub(/^[0-9]+:/, "", $1); n[$1] += $3 - $2; total += $3 - $2 }
      END { for (t in n) line = line sprintf(" %s %d;", t, n[t]); printf "| %s | %.1f s | %d |%s |\n", label, s, total, line }'
}

folder=$work/photos
mkdir -p "$folder"
for i in 1 2 3; do convert -size 1024x768 "gradient:red-blue" -quality 90 "$folder/$i.jpg"; done
python3 - "$work/tune.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in
        (int(8000 * math.sin(i * 440 * 2 * math.pi / 44100)) for i in range(44100 * 3))))
PY

echo "| Mode | Stretch | Wake-ups | By thread |"
echo "|---|---:|---:|---|"
for music in no yes; do
  rm -f "$folder"/*.wav
  if [ $music = yes ]; then
    cp "$work/tune.wav" "$folder/"
    export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
  else
    export SDL_AUDIODRIVER=dummy
  fi
  start_kalivue "$folder"
  # Automatic: from the end of the second reveal to the next slide's page.
  wait_for 30 eval 'grep -q "^T" "$frames" && still' || fail "no reveal ended"
  stamp=$(page_stamp)
  wait_for 30 eval '[ "$(page_stamp)" != "$stamp" ]' || fail "no second slide"
  reveals=$(grep -c '^S' "$frames" || true)
  wait_for 30 eval '[ "$(grep -c "^S" "$frames")" -gt "$reveals" ] && still' || fail "no second reveal ended"
  stamp=$(page_stamp)
  start=$(now)
  before=$(switches)
  wait_for 30 eval '[ "$(page_stamp)" != "$stamp" ]' || fail "no next slide"
  after=$(switches)
  report "automatic, music $music" "$before" "$after" "$(seconds_between "$start" "$(now)")"
  # Manual: the bar up, nothing pressed.
  manual_mode
  wait_for 30 still || fail "still moving"
  before=$(switches)
  sleep "$seconds"
  after=$(switches)
  report "manual, music $music" "$before" "$after" "$seconds"
  kill "$kalivue_pid"
  wait "$kalivue_pid" 2>/dev/null || true
  kalivue_pid=
  stop_xvfb
done
