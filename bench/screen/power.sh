#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What an automatic show costs, beside feh's (no transitions), one after the
# other on the same folder for the same time, on one virtual screen (Xvfb
# 1920x1080x24): CPU seconds (user + system, from /proc), peak RSS, and for
# Kalivue the frames presented per transition (from its frame log).
#
#   power.sh [-b BUILD] [-s "12mp 24mp 50mp"] [-d SECONDS] [-c CACHE]
#
# BUILD holds src/app/kalivue and bench/screen's tools (a Release build with
# -DKALIVUE_BENCH=ON; default: $KALIVUE_BUILD, else <repo>/build-bench).
# Prints the table and writes it into bench/README.md between its power
# markers. A benchmark, not a test: ./test.sh does not run it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build-bench}
sets="12mp 24mp 50mp"
seconds=63
cache=/tmp/kalivue-bench
while getopts "b:s:d:c:" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    s) sets=$OPTARG ;;
    d) seconds=$OPTARG ;;
    c) cache=$OPTARG ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
command -v feh >/dev/null || { echo "power.sh: feh is missing (scripts/deps.sh bench)" >&2; exit 1; }
"$here/make_sets.sh" "$build/bench/screen/kalivue_make_picture" "$cache" $sets

# shellcheck source=session.sh
source "$here/session.sh"
start_session power
ticks=$(getconf CLK_TCK)

# decode_seconds PID: user + system time so far of its decoding workers.
decode_seconds() {
  local task
  for task in /proc/"$1"/task/*; do
    if [ "$(cat "$task/comm")" = "Thread (pooled)" ]; then cat "$task/stat"; fi
  done | awk -v t="$ticks" '{ sub(/^.*\) /, ""); n += $12 + $13 } END { printf "%.2f", n / t }'
}

# peak_mb PID: VmHWM in MB.
peak_mb() {
  awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"
}

# frames_per_transition LOG: the median count of a run of T lines.
frames_per_transition() {
  awk '$1 == "T" { n++ } $1 == "S" && n { print n; n = 0 }' "$1" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) printf "%d (%d to %d, %d transitions)", v[int((NR + 1) / 2)], v[1], v[NR], NR; else print "-" }'
}

# run_for NAME FOLDER COMMAND...: runs COMMAND in FOLDER for the given time,
# then prints "CPU PEAK DECODE" (DECODE: the CPU of Kalivue's decoding workers,
# 0 for feh).
run_for() {
  local folder=$2
  shift 2
  (cd "$folder" && exec "$@" >"$work/out.log" 2>&1) &
  watched_pid=$!
  sleep "$seconds"
  local cpu peak decode
  cpu=$(cpu_seconds "$watched_pid" 2)
  peak=$(peak_mb "$watched_pid")
  decode=$(decode_seconds "$watched_pid")
  kill "$watched_pid" 2>/dev/null || true
  wait "$watched_pid" 2>/dev/null || true
  watched_pid=
  echo "$cpu $peak $decode"
}

table="| Set | Kalivue CPU s | of which decoding | feh -D 7 CPU s | ratio | Kalivue peak RSS MB | feh peak RSS MB | Kalivue frames per transition (median) |
|---|---:|---:|---:|---:|---:|---:|---|"
for set in $sets; do
  folder="$cache/$set"
  rm -f "$work/frames.log"
  read -r k_cpu k_peak k_decode < <(KALIVUE_FRAME_LOG="$work/frames.log" run_for kalivue "$folder" "$build/src/app/kalivue")
  frames=$(frames_per_transition "$work/frames.log")
  read -r f_cpu f_peak _ < <(run_for feh "$folder" feh -F -Z -D 7 --sort filename .)
  ratio=$(awk -v k="$k_cpu" -v f="$f_cpu" 'BEGIN { if (f > 0) printf "%.2f", k / f; else print "-" }')
  echo "$set: Kalivue $k_cpu s, $k_peak MB, $frames frames; feh $f_cpu s, $f_peak MB" >&2
  table+=$'\n'"| $set | $k_cpu | $k_decode | $f_cpu | $ratio | $k_peak | $f_peak | $frames |"
done

load=$(cut -d' ' -f1-3 /proc/loadavg)
block="Figures of $(date +%F), written by \`bench/screen/power.sh -s \"$sets\" -d $seconds\` ($(nproc) cores), $seconds s of automatic show each at the default pace, Kalivue then feh on the same folder:

$table

Load average at the end: $load."
echo "$block"

readme=$repo/bench/README.md
if grep -q '<!-- power:begin -->' "$readme"; then
  BLOCK=$block perl -0pi -e 's/(<!-- power:begin -->\n).*?(<!-- power:end -->)/$1$ENV{BLOCK}\n$2/s' "$readme"
  echo "Table written into $readme" >&2
fi
