#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A photo frame's day, shortened: Kalivue with a schedule that keeps it awake
# for AWAKE minutes at one picture a minute, then asleep for ASLEEP minutes,
# in one run; then feh's slideshow at the same pace for the same awake time.
# CPU seconds (user + system, from /proc) and wake-ups (the context switches
# of all the process's threads) per minute of each state, and the day they
# make (16 h awake, 8 h asleep; feh never sleeps), on one virtual screen
# (Xvfb 1920x1080x24).
#
#   frame_day.sh [-b BUILD] [-a AWAKE] [-s ASLEEP] [-c CACHE]
#
# BUILD holds src/app/kalivue and bench/screen's tools (a build with
# -DKALIVUE_BENCH=ON; default: $KALIVUE_BUILD, else <repo>/build-bench).
# AWAKE: 5 minutes, ASLEEP: 10. A benchmark, not a test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build-bench}
awake=5
asleep=10
cache=/tmp/kalivue-bench
while getopts "b:a:s:c:" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    a) awake=$OPTARG ;;
    s) asleep=$OPTARG ;;
    c) cache=$OPTARG ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
  esac
done
command -v feh >/dev/null || { echo "frame_day.sh: feh is missing (scripts/deps.sh bench)" >&2; exit 1; }
"$here/make_sets.sh" "$build/bench/screen/kalivue_make_picture" "$cache" 12mp
folder=$cache/12mp

# shellcheck source=session.sh
source "$here/session.sh"
start_session frame-day

# sample PID: "CPU_SECONDS WAKEUPS" so far (the process's CPU time counts
# its ended threads too).
sample() { echo "$(cpu_seconds "$1") $(cat "$work/wakeups.$1")"; }

# per_minute FROM TO MINUTES: "CPU_PER_MINUTE WAKEUPS_PER_MINUTE".
per_minute() {
  awk -v a="$1" -v b="$2" -v m="$3" 'BEGIN { split(a, x, " "); split(b, y, " ");
    printf "%.4f %.1f\n", (y[1] - x[1]) / m, (y[2] - x[2]) / m }'
}

wait_until() { while [ "$(date +%s)" -lt "$1" ]; do sleep 1; done; }

# The awake hours run from this minute to AWAKE minutes later; the rest of
# the day the frame sleeps. One picture a minute: 58 s plus the transition.
now=$(date +%s)
minute=$((now - now % 60))
sleep_at=$((minute + 60 * (awake + 1)))
schedule="$(date -d "@$minute" +%H:%M)-$(date -d "@$sleep_at" +%H:%M)"
echo "Schedule $schedule, asleep from $(date -d "@$sleep_at" +%T)" >&2
(cd "$folder" && exec "$build/src/app/kalivue" --delay 58 --awake "$schedule" >"$work/kalivue.log" 2>&1) &
watched_pid=$!
count_wakeups "$watched_pid" "$work/wakeups.$watched_pid" &

# The awake minutes are counted from 30 s after the start (the start itself
# is a separate figure) to 10 s before sleep; the asleep ones from 30 s
# after the frame fell asleep (its fade and the display's turning off done).
awake_from=$((now + 30))
awake_to=$((sleep_at - 10))
asleep_from=$((sleep_at + 30))
asleep_to=$((asleep_from + 60 * asleep))
wait_until "$awake_from"
a0=$(sample "$watched_pid")
wait_until "$awake_to"
a1=$(sample "$watched_pid")
wait_until "$asleep_from"
s0=$(sample "$watched_pid")
wait_until "$asleep_to"
s1=$(sample "$watched_pid")
kill "$watched_pid" 2>/dev/null || true
wait "$watched_pid" 2>/dev/null || true
watched_pid=
awake_minutes=$(awk -v a="$awake_from" -v b="$awake_to" 'BEGIN { printf "%.3f", (b - a) / 60 }')
read -r k_awake_cpu k_awake_wake < <(per_minute "$a0" "$a1" "$awake_minutes")
read -r k_asleep_cpu k_asleep_wake < <(per_minute "$s0" "$s1" "$asleep")

# feh at the same pace for the same awake time.
(cd "$folder" && exec feh -F -Z -D 60 --sort filename . >"$work/feh.log" 2>&1) &
watched_pid=$!
count_wakeups "$watched_pid" "$work/wakeups.$watched_pid" &
feh_from=$(($(date +%s) + 30))
feh_to=$((feh_from + awake_to - awake_from))
wait_until "$feh_from"
f0=$(sample "$watched_pid")
wait_until "$feh_to"
f1=$(sample "$watched_pid")
kill "$watched_pid" 2>/dev/null || true
wait "$watched_pid" 2>/dev/null || true
watched_pid=
read -r f_cpu f_wake < <(per_minute "$f0" "$f1" "$awake_minutes")

# day AWAKE ASLEEP DECIMALS: 16 h at the first rate per minute, 8 h at the second.
day() { awk -v a="$1" -v s="$2" -v d="$3" 'BEGIN { printf "%.*f", d, a * 960 + s * 480 }'; }
# ten RATE DECIMALS: ten minutes at that rate per minute.
ten() { awk -v v="$1" -v d="$2" 'BEGIN { printf "%.*f", d, v * 10 }'; }
table="| | CPU s per minute | wake-ups per minute | CPU s per 10 min | wake-ups per 10 min |
|---|---:|---:|---:|---:|
| Kalivue awake, one picture a minute | $k_awake_cpu | $k_awake_wake | $(ten "$k_awake_cpu" 3) | $(ten "$k_awake_wake" 0) |
| Kalivue asleep | $k_asleep_cpu | $k_asleep_wake | $(ten "$k_asleep_cpu" 3) | $(ten "$k_asleep_wake" 0) |
| feh -D 60 | $f_cpu | $f_wake | $(ten "$f_cpu" 3) | $(ten "$f_wake" 0) |

A day of 16 h awake and 8 h asleep: Kalivue $(day "$k_awake_cpu" "$k_asleep_cpu" 1) CPU s and $(day "$k_awake_wake" "$k_asleep_wake" 0) wake-ups; feh, which never sleeps, $(day "$f_cpu" "$f_cpu" 1) CPU s and $(day "$f_wake" "$f_wake" 0) wake-ups."
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Figures of $(date '+%F %R'), written by \`bench/screen/frame_day.sh -a $awake -s $asleep\` ($(nproc) cores; load average at the end $load):

$table"
