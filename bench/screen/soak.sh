#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Long show: Kalivue on a folder mixing BMP, GIF (animated too), JPEG of
# many sizes and a picture of every later format (PNG, WebP, HEIC, AVIF,
# JPEG XL, TIFF), driven by Page Down every INTERVAL ms for SLIDES slides, with
# the menu, the control bar and the about box opened and closed in turn
# every OPEN slides. RSS, threads and open file descriptors are read after
# the first 100 slides and at the end.
#
#   soak.sh [-b BUILD] [-k KALIVUE] [-a] [-n SLIDES] [-s] [-i INTERVAL_MS] [-o OPEN] [-c CACHE]
#
# -s is the short run for CI (300 slides, a window every 50). Defaults: 10000
# slides, 100 ms, a window every 250 slides. The count is rounded down to
# 100 plus whole rounds of the folder, so that every reading is taken on the
# same picture. Exits 1 if RSS grew by more than 5 MB, or the threads or
# descriptors grew, or the program ended on its own. KALIVUE is the program
# to run (default: BUILD's); -a says it is built with AddressSanitizer: its
# RSS is not judged, and any report of a sanitizer (leaks included, at the
# end) fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build-bench}
[ -d "$build" ] || build=$repo/../build-bench
slides=10000
interval=100
open=250
cache=/tmp/kalivue-bench
kalivue=
sanitized=0
while getopts "b:k:an:si:o:c:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    k) kalivue=$OPTARG ;;
    a) sanitized=1 ;;
    n) slides=$OPTARG ;;
    s) slides=300 open=50 ;;
    i) interval=$OPTARG ;;
    o) open=$OPTARG ;;
    c) cache=$OPTARG ;;
    *) sed -n 2,19p "$0"; exit 1 ;;
  esac
done
[ "$slides" -gt 100 ] || { echo "soak: at least 101 slides" >&2; exit 1; }
build=$(cd "$build" && pwd)
[ -n "$kalivue" ] || kalivue=$build/src/app/kalivue
kalivue=$(realpath "$kalivue")
probe=$build/bench/screen/kalivue_screen_probe
for tool in "$kalivue" "$probe" "$build/bench/screen/kalivue_make_picture"; do
  [ -x "$tool" ] || { echo "missing $tool: build kalivue, kalivue_screen_probe, kalivue_make_picture" >&2; exit 1; }
done
[ -f "$cache/mixed.formats.done" ] || "$here/make_sets.sh" "$build/bench/screen/kalivue_make_picture" "$cache" mixed >/dev/null
if ((sanitized)); then
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$repo/tests/lsan.supp:print_suppressions=0
fi

source "$here/session.sh"
start_session soak

first=$(cd "$cache/mixed" && "$probe" --pidfile "$work/pid" start -- "$kalivue" 2>"$work/kalivue.log")
pid=$(cat "$work/pid")
watched_pid=$pid
echo "first picture after $first ms; pid $pid"
sleep 2.5

# Running, not a zombie waiting for its reaper.
alive() { [ -r /proc/"$1"/stat ] && [ "$(awk '{print $3}' /proc/"$1"/stat 2>/dev/null)" != Z ]; }

# Settled figures: the decodes of the last presses have finished (the
# process spent no CPU for half a second, or 15 s went by; a loaded machine
# takes longer), then a few looks a fifth of a second apart. A decode ahead,
# a worker's wake-up or a window's helper thread holds memory, a descriptor
# or a thread for a moment; a leak holds it in every look. So memory and
# descriptors are the fewest of the looks, and threads both the fewest
# (fewest_threads) and the most (threads).
reading() {
  local before after look n
  before=$(cpu_seconds "$pid")
  for _ in $(seq 30); do
    sleep 0.5
    after=$(cpu_seconds "$pid")
    [ "$after" = "$before" ] && break
    before=$after
  done
  alive "$pid" || { echo "soak: Kalivue ended on its own" >&2; cat "$work/kalivue.log" >&2; exit 1; }
  hwm=$(awk '/VmHWM/ {print $2}' /proc/"$pid"/status)
  rss= fds= threads= fewest_threads=
  for look in 1 2 3 4 5; do
    n=$(awk '/VmRSS/ {print $2}' /proc/"$pid"/status)
    if [ -z "$rss" ] || [ "$n" -lt "$rss" ]; then rss=$n; fi
    n=$(find /proc/"$pid"/fd -mindepth 1 -maxdepth 1 | wc -l)
    if [ -z "$fds" ] || [ "$n" -lt "$fds" ]; then fds=$n; fi
    n=$(awk '/Threads/ {print $2}' /proc/"$pid"/status)
    if [ -z "$threads" ] || [ "$n" -gt "$threads" ]; then threads=$n; fi
    if [ -z "$fewest_threads" ] || [ "$n" -lt "$fewest_threads" ]; then fewest_threads=$n; fi
    sleep 0.2
  done
}

started=$(date +%s)
# Each window is opened once before the first reading, so that what its
# first use costs once is in the baseline.
"$probe" press Next 100 "$interval" --menu-every 33
reading
rss0=$rss threads0=$threads fds0=$fds
echo "after 100 slides: RSS $((rss / 1024)).$(((rss % 1024) * 10 / 1024)) MB, $threads threads, $fds fds"
# What the show holds depends on the picture it is at: every reading is
# taken on the same picture, so legs are whole rounds of the folder and the
# slide count is rounded down to 100 plus whole rounds.
pictures=$(find "$cache/mixed" -maxdepth 1 -type f | wc -l)
slides=$((100 + (slides - 100) / pictures * pictures))
[ "$slides" -gt 100 ] || slides=$((100 + pictures))
round_leg=$((1000 / pictures * pictures))
# In legs of about 1000 slides, each followed by a reading, to show the trend.
done_slides=100
while [ "$done_slides" -lt "$slides" ]; do
  leg=$((slides - done_slides))
  [ "$leg" -gt "$round_leg" ] && leg=$round_leg
  "$probe" press Next "$leg" "$interval" --menu-every "$open"
  done_slides=$((done_slides + leg))
  reading
  [ "$done_slides" -lt "$slides" ] && echo "after $done_slides slides: RSS $((rss / 1024)).$(((rss % 1024) * 10 / 1024)) MB, $threads threads, $fds fds"
done
echo "after $slides slides: RSS $((rss / 1024)).$(((rss % 1024) * 10 / 1024)) MB, $threads threads, $fds fds (peak RSS $((hwm / 1024)) MB, $(($(date +%s) - started)) s)"

status=0
if ((!sanitized)) && [ $((rss - rss0)) -gt 5120 ]; then echo "soak: RSS grew by $(((rss - rss0) / 1024)) MB" >&2; status=1; fi
# Grown: more threads in every look at the end than in any look at first.
if [ "$fewest_threads" -gt "$threads0" ]; then
  echo "soak: threads grew from $threads0 to $fewest_threads" >&2
  status=1
fi
if [ "$fds" -gt "$fds0" ]; then echo "soak: file descriptors grew from $fds0 to $fds" >&2; status=1; fi
kill -TERM "$pid"
# A sanitized build checks for leaks on its way out.
for _ in $(seq 600); do alive "$pid" || break; sleep 0.05; done
if alive "$pid"; then echo "soak: Kalivue did not end on SIGTERM" >&2; status=1; fi
watched_pid=
if grep -aq 'Sanitizer' "$work/kalivue.log"; then
  echo "soak: the sanitizers reported:" >&2
  cat "$work/kalivue.log" >&2
  status=1
fi
if [ $status -eq 0 ]; then echo "soak: passed"; fi
exit $status
