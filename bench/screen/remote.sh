#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the remote page costs, on one virtual screen (Xvfb 1920x1080x24) and
# a folder of ten 12 MP JPEGs:
# - a command to a new page on screen: POST /api/next from a paired client
#   to the first frame drawn after it (the page view's frame log), the next
#   picture read ahead as between two changes (remote_latency.py);
# - memory: peak and final RSS over a minute of automatic show at the
#   default pace, without --remote, then with it and a phone on the page
#   (its event stream open, the thumbnail fetched at each change);
# - idle: CPU seconds and wake-ups over IDLE minutes of a frame asleep,
#   without --remote and with it and a phone's stream open, side by side.
#
#   remote.sh [-b BUILD] [-i IDLE] [-c CACHE]
#
# BUILD holds src/app/kalivue and bench/screen's tools (a build with
# -DKALIVUE_BENCH=ON; default: $KALIVUE_BUILD, else <repo>/build-bench).
# IDLE: 10 minutes. A benchmark, not a test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build-bench}
idle=10
cache=/tmp/kalivue-bench
while getopts "b:i:c:" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    i) idle=$OPTARG ;;
    c) cache=$OPTARG ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
  esac
done
"$here/make_sets.sh" "$build/bench/screen/kalivue_make_picture" "$cache" 12mp
folder=$cache/12mp
kalivue=$build/src/app/kalivue

# shellcheck source=session.sh
source "$here/session.sh"
start_session remote
export HOME=$work/home
mkdir -p "$HOME"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; end_session' EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# start NAME [OPTION...]: Kalivue in the folder with its own page folder and
# log; sets pid.
start() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  (cd "$folder" && XDG_RUNTIME_DIR=$work/$name KALIVUE_FRAME_LOG=$work/$name/frames.log \
    exec "$kalivue" "$@" >"$work/$name/log" 2>&1) &
  pid=$!
  pids+=("$pid")
}

# address NAME: the pairing address the program wrote, once it has.
address() {
  local found
  for _ in $(seq 100); do
    found=$(grep -ao 'http://[^ ]*?pair=[A-Z0-9]*' "$work/$1/log" | tail -n 1 || true)
    [ -n "$found" ] && { echo "$found"; return; }
    sleep 0.1
  done
  echo "remote.sh: no pairing address from $1" >&2
  exit 1
}

stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
memory() { awk '/^VmHWM:/ { h = $2 } /^VmRSS:/ { r = $2 } END { printf "%.1f %.1f\n", h / 1024, r / 1024 }' "/proc/$1/status"; }

# A command to a new page on screen.
port=$(free_port)
start latency --remote "127.0.0.1:$port" --delay 3600
sleep 3
latency=$(python3 "$here/remote_latency.py" next "$(address latency)" "$work/latency/frames.log" 20)
stop "$pid"
echo "$latency" >&2

# Memory over a minute of show, without and with the remote and a phone.
start plain
sleep 60
read -r plain_peak plain_rss < <(memory "$pid")
stop "$pid"
port=$(free_port)
start served --remote "127.0.0.1:$port"
python3 "$here/remote_latency.py" phone "$(address served)" &
phone=$!
pids+=("$phone")
sleep 60
read -r served_peak served_rss < <(memory "$pid")
stop "$pid"
stop "$phone"

# Idle: both asleep (awake an hour a day, hours from now), side by side.
hour=$((10#$(date +%H)))
schedule=$(printf '%02d:00-%02d:00' $(((hour + 3) % 24)) $(((hour + 4) % 24)))
start idle_plain --awake "$schedule"
quiet=$pid
port=$(free_port)
start idle_served --awake "$schedule" --remote "127.0.0.1:$port"
served=$pid
python3 "$here/remote_latency.py" phone "$(address idle_served)" &
pids+=($!)
for watched in "$quiet" "$served"; do
  count_wakeups "$watched" "$work/wakeups.$watched" &
  pids+=($!)
done
sleep 30
wakeups() { cat "$work/wakeups.$1"; }
q0=$(cpu_seconds "$quiet") s0=$(cpu_seconds "$served") qw0=$(wakeups "$quiet") sw0=$(wakeups "$served")
sleep $((idle * 60))
q1=$(cpu_seconds "$quiet") s1=$(cpu_seconds "$served") qw1=$(wakeups "$quiet") sw1=$(wakeups "$served")

diff() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { printf f, b - a }'; }
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Figures of $(date '+%F %R'), written by \`bench/screen/remote.sh -i $idle\` ($(nproc) cores; load average at the end $load):

Command to new page on screen (POST /api/next to the first frame drawn, ms): ${latency//$'\n'/; }.

| | without --remote | with --remote and a phone |
|---|---:|---:|
| peak RSS over a minute of show, MB | $plain_peak | $served_peak |
| RSS at the end of that minute, MB | $plain_rss | $served_rss |
| CPU s over $idle min asleep | $(diff "$q0" "$q1" %.3f) | $(diff "$s0" "$s1" %.3f) |
| wake-ups over $idle min asleep | $(diff "$qw0" "$qw1" %d) | $(diff "$sw0" "$sw1" %d) |"
