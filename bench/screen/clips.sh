#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a clip costs, on one virtual screen (Xvfb 1920x1080x24):
#  - CPU over a minute of a 1080p30 H.264 clip shown full screen, the X
#    server counted, beside `mpv --vo=x11 --hwdec=no` on the same screen and
#    clip, one after the other; and the frames Kalivue presented meanwhile;
#  - the tick to the clip's first frame on screen (a photo, then the clip);
#  - Page Down during a clip to the next slide on screen;
#  - peak RSS of a show with a 4K clip.
#
#   clips.sh [-b BUILD] [-d SECONDS] [-c CACHE]
#
# BUILD holds src/app/kalivue and bench/screen's tools (a Release build with
# -DKALIVUE_BENCH=ON). A benchmark, not a test: ./test.sh does not run it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build-bench}
seconds=60
cache=/tmp/kalivue-bench
while getopts "b:d:c:" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    d) seconds=$OPTARG ;;
    c) cache=$OPTARG ;;
    *) sed -n '2,13p' "$0" >&2; exit 2 ;;
  esac
done
kalivue=$build/src/app/kalivue
probe=$build/bench/screen/kalivue_screen_probe
make_picture=$build/bench/screen/kalivue_make_picture
for tool in "$kalivue" "$probe" "$make_picture" ffmpeg mpv; do
  command -v "$tool" >/dev/null || { echo "clips.sh: $tool is missing (scripts/deps.sh bench)" >&2; exit 1; }
done

clips=$cache/clips
mkdir -p "$clips"
# make_clip NAME SIZE SECONDS SOURCE: an H.264 clip at 30 frames a second.
make_clip() {
  [ -f "$clips/$1" ] && return
  ffmpeg -v error -y -f lavfi -i "$4=size=$2:rate=30:duration=$3" -c:v libx264 -preset veryfast -crf 23 \
    -pix_fmt yuv420p "$clips/.$1" && mv "$clips/.$1" "$clips/$1"
}
make_clip moving-1080p.mp4 1920x1080 $((seconds + 20)) testsrc2
make_clip moving-4k.mp4 3840x2160 30 testsrc2
for colour in red blue; do
  [ -f "$clips/$colour-1080p.mp4" ] ||
    ffmpeg -v error -y -f lavfi -i "color=c=$colour:size=1920x1080:rate=30:duration=30" -c:v libx264 \
      -preset veryfast -pix_fmt yuv420p "$clips/$colour-1080p.mp4"
done
[ -f "$clips/photo.jpg" ] || "$make_picture" "$clips/photo.jpg" 4000 3000 70 90

# shellcheck source=session.sh
source "$here/session.sh"
start_session clips
ticks=$(getconf CLK_TCK)
page=$XDG_RUNTIME_DIR/kalivue/page.htm

cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
peak_mb() { awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }

# folder NAME FILE...: a folder of links to the cached files.
folder() {
  local dir=$work/$1
  shift
  mkdir -p "$dir"
  for file in "$@"; do ln -sf "$clips/$file" "$dir/$file"; done
  echo "$dir"
}

# cpu_of NAME FOLDER COMMAND...: starts COMMAND in FOLDER, lets it settle
# 5 s, then prints "PROGRAM_CPU SERVER_CPU" over the next $seconds - 10 s.
window=$((seconds - 10))
cpu_of() {
  local dir=$2
  shift 2
  (cd "$dir" && exec "$@" >"$work/out.log" 2>&1) &
  watched_pid=$!
  sleep 5
  local p0 x0 p1 x1
  p0=$(cpu_ticks "$watched_pid")
  x0=$(cpu_ticks "$XVFB_PID")
  : >"$work/frames.log"
  sleep "$window"
  p1=$(cpu_ticks "$watched_pid")
  x1=$(cpu_ticks "$XVFB_PID")
  kill "$watched_pid" 2>/dev/null || true
  wait "$watched_pid" 2>/dev/null || true
  watched_pid=
  awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v t="$ticks" 'BEGIN { printf "%.2f %.2f\n", p / t, x / t }'
}

dir=$(folder cpu moving-1080p.mp4)
read -r k_cpu k_x < <(KALIVUE_FRAME_LOG=$work/frames.log cpu_of kalivue "$dir" "$kalivue")
presented=$(grep -c '^S' "$work/frames.log" || true)
read -r m_cpu m_x < <(cpu_of mpv "$dir" mpv --no-config --vo=x11 --hwdec=no --aid=no --fs --loop-file=inf \
  moving-1080p.mp4)
k_total=$(echo "$k_cpu + $k_x" | bc)
m_total=$(echo "$m_cpu + $m_x" | bc)
ratio=$(awk -v k="$k_total" -v m="$m_total" 'BEGIN { printf "%.2f", k / m }')
expected=$((window * 30))
echo "1080p30 over ${window} s: Kalivue $k_cpu s + X $k_x s = $k_total s; mpv $m_cpu s + X $m_x s = $m_total s; ratio $ratio; frames presented $presented of $expected" >&2

# The tick to the clip's first frame: once the photo is on, the pages to
# come are clip, photo, clip, photo.
dir=$(folder tick photo.jpg red-1080p.mp4)
(cd "$dir" && exec "$kalivue" --clip-length 3 >"$work/out.log" 2>&1) &
watched_pid=$!
for _ in $(seq 100); do
  grep -aq 'photo.jpg' "$page" 2>/dev/null && break
  sleep 0.1
done
"$probe" --timeout 60000 pagewatch "$page" 4 >"$work/ticks" || true
kill "$watched_pid" 2>/dev/null || true
wait "$watched_pid" 2>/dev/null || true
watched_pid=
first_frames=$(awk 'NR % 2 == 1 { printf "%s%s", sep, $1; sep = ", " }' "$work/ticks")
echo "tick to the clip's first frame: $first_frames ms" >&2

# Page Down during a clip, to the other clip.
dir=$(folder keys red-1080p.mp4 blue-1080p.mp4)
(cd "$dir" && exec "$kalivue" >"$work/out.log" 2>&1) &
watched_pid=$!
sleep 6
keys=
for _ in 1 2 3 4 5; do
  ms=$("$probe" --timeout 5000 key Next || echo timeout)
  keys+="${keys:+, }$ms"
  sleep 3
done
kill "$watched_pid" 2>/dev/null || true
wait "$watched_pid" 2>/dev/null || true
watched_pid=
echo "Page Down during a clip to the next on screen: $keys ms" >&2

# Peak RSS with a 4K clip after a photo.
dir=$(folder big photo.jpg moving-4k.mp4)
(cd "$dir" && exec "$kalivue" >"$work/out.log" 2>&1) &
watched_pid=$!
sleep 40
peak=$(peak_mb "$watched_pid")
kill "$watched_pid" 2>/dev/null || true
wait "$watched_pid" 2>/dev/null || true
watched_pid=
echo "peak RSS with a 4K clip: $peak MB" >&2

load=$(cut -d' ' -f1-3 /proc/loadavg)
block="Figures of $(date +%F), written by \`bench/screen/clips.sh -d $seconds\` ($(nproc) cores, Xvfb 1920x1080, software decoding):

| Measure | Kalivue | Reference |
|---|---:|---:|
| CPU s over ${window} s of a 1080p30 H.264 clip, X server counted | $k_total ($k_cpu + X $k_x) | mpv --vo=x11 --hwdec=no: $m_total ($m_cpu + X $m_x) |
| ratio to mpv | $ratio | at most 1.25 |
| frames presented over ${window} s | $presented | $expected at 30 fps |
| tick to the clip's first frame on screen, ms | $first_frames | under 200 |
| Page Down during a clip to the next slide on screen, ms | $keys | under 40 |
| peak RSS with a 4K clip, MB | $peak | under 300 |

Load average at the end: $load."
echo "$block"
readme=$repo/bench/README.md
if grep -q '<!-- clips:begin -->' "$readme"; then
  BLOCK=$block perl -0pi -e 's/(<!-- clips:begin -->\n).*?(<!-- clips:end -->)/$1$ENV{BLOCK}\n$2/s' "$readme"
  echo "Table written into $readme" >&2
fi
