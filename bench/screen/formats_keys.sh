#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Key to the next picture for each format: a folder of one 12 MP photo per
# format (JPEG, PNG, WebP, HEIC, AVIF, JPEG XL, TIFF; each of its own hue),
# Kalivue settled on it, then Page Down pressed 4 s apart through ROUNDS
# rounds of the folder; the probe times each press to the next picture on
# screen (the picture was decoded ahead while the last one showed). Prints
# the median per format of the picture that came, and the peak RSS.
#
#   formats_keys.sh [-b BUILD] [-r ROUNDS] [-c CACHE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build-bench}
[ -d "$build" ] || build=$repo/../build-bench
rounds=3
cache=/tmp/kalivue-bench
while getopts "b:r:c:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    r) rounds=$OPTARG ;;
    c) cache=$OPTARG ;;
    *) sed -n 2,9p "$0"; exit 1 ;;
  esac
done
build=$(cd "$build" && pwd)
kalivue=$build/src/app/kalivue
probe=$build/bench/screen/kalivue_screen_probe
make_picture=$build/bench/screen/kalivue_make_picture
for tool in "$kalivue" "$probe" "$make_picture"; do
  [ -x "$tool" ] || { echo "missing $tool: build kalivue, kalivue_screen_probe, kalivue_make_picture" >&2; exit 1; }
done

folder=$cache/formats
if [ ! -f "$folder.done" ]; then
  rm -rf "$folder" && mkdir -p "$folder"
  i=0
  for ext in jpg png webp heic avif jxl tif; do
    name=$(echo abcdefg | cut -c$((i + 1)))_photo
    "$make_picture" "$folder/.src.jpg" 4000 3000 $((70 + i)) 90
    case $ext in
      jpg) mv "$folder/.src.jpg" "$folder/$name.jpg" ;;
      png | tif) convert "$folder/.src.jpg" "$folder/$name.$ext" ;;
      *)
        convert "$folder/.src.jpg" "PNG24:$folder/.src.png"
        case $ext in
          webp) cwebp -quiet -q 85 "$folder/.src.png" -o "$folder/$name.webp" ;;
          heic) heif-enc -q 80 "$folder/.src.png" -o "$folder/$name.heic" >/dev/null ;;
          avif) avifenc -s 8 -j 2 "$folder/.src.png" "$folder/$name.avif" >/dev/null ;;
          jxl) cjxl -d 1 "$folder/.src.png" "$folder/$name.jxl" >/dev/null 2>&1 ;;
        esac
        ;;
    esac
    rm -f "$folder/.src.jpg" "$folder/.src.png"
    i=$((i + 1))
  done
  touch "$folder.done"
fi
mapfile -t pictures < <(cd "$folder" && ls)

source "$here/session.sh"
start_session formats
cat "$folder"/* >/dev/null
first=$(cd "$folder" && "$probe" --pidfile "$work/pid" start -- "$kalivue" 2>"$work/kalivue.log")
watched_pid=$(cat "$work/pid")
echo "first picture after $first ms"
sleep 2.5
declare -A times
for _ in $(seq "$rounds"); do
  for i in "${!pictures[@]}"; do
    next=${pictures[$(((i + 1) % ${#pictures[@]}))]}
    ms=$("$probe" key Next || echo timeout)
    times[$next]+="$ms "
    sleep 4
  done
done
for picture in "${pictures[@]}"; do
  median=$(echo "${times[$picture]}" | tr ' ' '\n' | grep -v '^$' | grep -v timeout | sort -n | awk '{a[NR]=$1} END {print (NR ? a[int((NR + 1) / 2)] : "none")}')
  echo "$picture: key to picture ${median} ms (${times[$picture]% })"
done
echo "peak RSS $(awk '/VmHWM/ {printf "%.0f", $2/1024}' /proc/"$watched_pid"/status) MB"
