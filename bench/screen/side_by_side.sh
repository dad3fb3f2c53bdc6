#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kalivue, feh and nsxiv side by side, in one run on one virtual screen
# (Xvfb 1920x1080x24), measured from outside the programs by the screen probe:
#   (a) process start to the first picture beginning to show, median of RUNS;
#   (b) key press to the next picture on screen, median of nine presses made
#       once the viewer has settled, 1.5 s apart;
#   (c) peak RSS (VmHWM) once all ten pictures have been shown;
#   (d) Kalivue's decode of each picture to the screen against djpeg -scale
#       on the same file (CPU time, best of three, median of the ten);
# and Kalivue's automatic change (page write to first changed screen pixel).
#
#   side_by_side.sh [-b BUILD] [-r RUNS] [-s "wallpaper 12mp 24mp 50mp"] [-t TICKS] [-c CACHE]
#
# BUILD is a build folder configured with -DKALIVUE_BENCH=ON holding
# src/app/kalivue, bench/screen's tools and bench/pictures/bench_decode
# (default: $KALIVUE_BUILD, else <repo>/build-bench or a build-bench beside
# the repository). Writes bench/results/side_by_side.md, puts the same table
# and bench/screen/side_by_side.png (when gnuplot is there) into
# bench/README.md between its side-by-side markers, and prints the table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build-bench}
[ -d "$build" ] || build=$repo/../build-bench
runs=7
sets="wallpaper 12mp 24mp 50mp"
ticks=6
cache=/tmp/kalivue-bench
while getopts "b:r:s:t:c:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    r) runs=$OPTARG ;;
    s) sets=$OPTARG ;;
    t) ticks=$OPTARG ;;
    c) cache=$OPTARG ;;
    *) sed -n 2,16p "$0"; exit 1 ;;
  esac
done
build=$(cd "$build" && pwd)
kalivue=$build/src/app/kalivue
probe=$build/bench/screen/kalivue_screen_probe
decode=$build/bench/pictures/bench_decode
for tool in "$kalivue" "$probe" "$build/bench/screen/kalivue_make_picture" "$decode"; do
  [ -x "$tool" ] || { echo "missing $tool: build kalivue, kalivue_screen_probe, kalivue_make_picture, bench_decode" >&2; exit 1; }
done
for viewer in feh nsxiv djpeg; do
  command -v $viewer >/dev/null || { echo "$viewer is not installed (apt-get install feh nsxiv libjpeg-turbo-progs)" >&2; exit 1; }
done

for set in $sets; do
  [ -f "$cache/$set.done" ] || "$here/make_sets.sh" "$build/bench/screen/kalivue_make_picture" "$cache" >/dev/null
done
results=$repo/bench/results
mkdir -p "$results"
source "$here/session.sh"
start_session side
exec 9>>"$work/viewers.log"  # what the viewers say

key_of() { case $1 in kalivue) echo Next ;; feh) echo space ;; nsxiv) echo n ;; esac; }

# Starts viewer $1 on set $2 through the probe; sets started_ms, watched_pid.
start_viewer() {
  local viewer=$1 folder=$cache/$2 ms
  local -a files=("$folder"/*.jpg)
  rm -f "$work/pid"
  case $viewer in
    kalivue) ms=$(cd "$folder" && "$probe" --pidfile "$work/pid" start -- "$kalivue" 2>&9 || true) ;;
    feh) ms=$("$probe" --pidfile "$work/pid" start -- feh -F -Z --hide-pointer --sort filename "$folder" 2>&9 || true) ;;
    nsxiv) ms=$("$probe" --pidfile "$work/pid" start -- nsxiv -f -b -g 1920x1080+0+0 -s f "${files[@]}" 2>&9 || true) ;;
  esac
  watched_pid=$(cat "$work/pid")
  started_ms=$ms
}

# Running, not a zombie waiting for its reaper.
alive() { [ -r /proc/"$1"/stat ] && [ "$(awk '{print $3}' /proc/"$1"/stat 2>/dev/null)" != Z ]; }

stop_viewer() {
  local pid=$watched_pid i
  [ -z "$pid" ] && return 0
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 60); do
    alive "$pid" || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  while alive "$pid"; do sleep 0.05; done
  watched_pid=
  sleep 0.3
}

median() { sort -n | awk '{v[NR]=$1} END {if (NR==0) print "n/a"; else if (NR%2) printf "%.0f\n", v[(NR+1)/2]; else printf "%.0f\n", (v[NR/2]+v[NR/2+1])/2}'; }
percentile95() { sort -n | awk '{v[NR]=$1} END {if (NR==0) print "n/a"; else {i=int(0.95*NR+0.999); if (i<1) i=1; printf "%.0f\n", v[i]}}'; }

viewers="kalivue feh nsxiv"
declare -A start_ms key_ms rss_mb decode_ms djpeg_ms
for set in $sets; do
  cat "$cache/$set"/*.jpg >/dev/null  # every viewer reads from the page cache
  # (d) first, while no viewer runs.
  "$decode" --compare "$cache/$set"/*.jpg >"$work/decode.$set"
  decode_ms[$set]=$(awk '{print $2}' "$work/decode.$set" | median)
  djpeg_ms[$set]=$(awk '{print $3}' "$work/decode.$set" | median)
  # (a) interleaved runs, so that the machine's ups and downs hit all alike.
  for r in $(seq "$runs"); do
    for viewer in $viewers; do
      start_viewer $viewer "$set"
      echo "$set $viewer start $started_ms" >&2
      echo "$started_ms" >>"$work/start.$set.$viewer"
      stop_viewer
    done
  done
  # (b), (c): one settled session per viewer.
  for viewer in $viewers; do
    start_viewer $viewer "$set"
    sleep 2.5  # past Kalivue's two-second reveal
    # Nine presses show the other nine pictures (nsxiv stops at the last).
    for i in $(seq 9); do
      ms=$("$probe" key "$(key_of $viewer)" || true)
      echo "$set $viewer key $ms" >&2
      echo "$ms" >>"$work/key.$set.$viewer"
      sleep 1.5
    done
    rss_mb[$set.$viewer]=$(awk '/VmHWM/ {printf "%.0f", $2/1024}' /proc/"$watched_pid"/status)
    stop_viewer
  done
  for viewer in $viewers; do
    start_ms[$set.$viewer]=$(grep -v timeout "$work/start.$set.$viewer" | median)
    key_ms[$set.$viewer]=$(grep -v timeout "$work/key.$set.$viewer" | median)
    timeouts=$(cat "$work/start.$set.$viewer" "$work/key.$set.$viewer" | grep -c timeout || true)
    if [ "$timeouts" -gt 0 ]; then start_ms[$set.$viewer]+=" ($timeouts timeouts)"; fi
  done
done

# Kalivue's automatic change on 24 MP with the next picture prefetched: from
# the page write to the first changed screen pixel, and to the first frame the
# view logs as painted.
tick_line=
if [ "$ticks" -gt 0 ] && [ -d "$cache/24mp" ]; then
  export KALIVUE_FRAME_LOG=$work/frames.log
  start_viewer kalivue 24mp
  "$probe" --settle 2500 --timeout 15000 pagewatch "$XDG_RUNTIME_DIR/kalivue/page.htm" "$ticks" >"$work/ticks" || true
  stop_viewer
  unset KALIVUE_FRAME_LOG
  screen95=$(awk '$1 != "timeout" {print $1}' "$work/ticks" | percentile95)
  # The first frame painted with a transition after each page write.
  painted95=$(awk 'NR==FNR {if ($1 != "timeout") w[++n]=$2*1000; next}
                   $1=="T" {for (i=1;i<=n;i++) if (!(i in d) && $2>=w[i]) {d[i]=($2-w[i])/1000}}
                   END {for (i in d) print d[i]}' "$work/ticks" "$work/frames.log" | percentile95)
  tick_line="Kalivue automatic change, 24 MP, prefetched ($(grep -vc timeout "$work/ticks") slides): page write to first changed screen pixel ${screen95} ms, to first transition frame painted ${painted95} ms (95th percentile)."
fi

table=$results/side_by_side.md
{
  echo "| Set | Measure | Kalivue | feh | nsxiv |"
  echo "|---|---|---:|---:|---:|"
  for set in $sets; do
    echo "| $set | start to first picture, ms (median of $runs) | ${start_ms[$set.kalivue]} | ${start_ms[$set.feh]} | ${start_ms[$set.nsxiv]} |"
    echo "| $set | key to next picture, ms (median of 9) | ${key_ms[$set.kalivue]} | ${key_ms[$set.feh]} | ${key_ms[$set.nsxiv]} |"
    echo "| $set | peak RSS after the ten pictures, MB | ${rss_mb[$set.kalivue]} | ${rss_mb[$set.feh]} | ${rss_mb[$set.nsxiv]} |"
  done
  echo
  echo "| Set | Kalivue decode to the screen, CPU ms | djpeg -scale, same files, CPU ms | ratio |"
  echo "|---|---:|---:|---:|"
  for set in $sets; do
    echo "| $set | ${decode_ms[$set]} | ${djpeg_ms[$set]} | $(echo "${decode_ms[$set]} ${djpeg_ms[$set]}" | awk '{printf "%.2f", $1 / $2}') |"
  done
  echo
  echo "Medians of the ten pictures of each set; each picture's figure is the best of three."
  if [ -n "$tick_line" ]; then echo "$tick_line"; fi
  echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
} >"$table"
cat "$table"

if command -v gnuplot >/dev/null; then
  data=$results/side_by_side.dat
  {
    echo "# set kalivue_start feh_start nsxiv_start kalivue_key feh_key nsxiv_key kalivue_rss feh_rss nsxiv_rss kalivue_decode djpeg"
    for set in $sets; do
      line=$set
      for m in start key rss; do
        for viewer in $viewers; do
          case $m in
            start) v=${start_ms[$set.$viewer]} ;;
            key) v=${key_ms[$set.$viewer]} ;;
            rss) v=${rss_mb[$set.$viewer]} ;;
          esac
          line+=" ${v%% *}"
        done
      done
      echo "$line ${decode_ms[$set]} ${djpeg_ms[$set]}"
    done
  } >"$data"
  gnuplot <<EOF
set terminal png size 2000,450
set output "$here/side_by_side.png"
set multiplot layout 1,4
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set key top left
set yrange [0:*]
set title "Start to first picture (ms, median)"
plot "$data" using 2:xtic(1) title "Kalivue", "" using 3 title "feh", "" using 4 title "nsxiv"
set title "Key to next picture (ms, median)"
plot "$data" using 5:xtic(1) title "Kalivue", "" using 6 title "feh", "" using 7 title "nsxiv"
set title "Peak RSS once the ten pictures were shown (MB)"
plot "$data" using 8:xtic(1) title "Kalivue", "" using 9 title "feh", "" using 10 title "nsxiv"
set title "Decode to 1920 x 1080 (CPU ms, median)"
plot "$data" using 11:xtic(1) title "Kalivue", "" using 12 title "djpeg -scale"
unset multiplot
EOF
  echo "Plot: $here/side_by_side.png"
fi

# The same table in bench/README.md, between its markers, with the command.
readme=$repo/bench/README.md
if grep -q '<!-- side-by-side:begin -->' "$readme"; then
  {
    echo "<!-- side-by-side:begin -->"
    echo "Figures of $(date +%F), written by \`bench/screen/side_by_side.sh -r $runs -s \"$sets\" -t $ticks\` ($(nproc) cores):"
    echo
    cat "$table"
    echo
    echo "![side by side](screen/side_by_side.png)"
    echo "<!-- side-by-side:end -->"
  } >"$work/section.md"
  awk -v section="$work/section.md" '
    /<!-- side-by-side:begin -->/ {while ((getline line < section) > 0) print line; skip = 1; next}
    /<!-- side-by-side:end -->/ {skip = 0; next}
    !skip {print}' "$readme" >"$work/readme.md"
  cat "$work/readme.md" >"$readme"
  echo "Table written into $readme"
fi
