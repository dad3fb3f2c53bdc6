#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs each libFuzzer target for a bounded time.
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
# BUILD_DIR is configured with clang and -DKALIVUE_FUZZ=ON when it is not yet.
# Exits non-zero when a target crashes, reports a sanitizer error or a leak,
# or hangs; an input only slow under the instrumentation is reported but
# does not fail. Prints each target's executions.
# Each target's mutations follow a fixed seed (KALIVUE_FUZZ_SEED, 1 unless
# told; 0 lets libFuzzer pick one): two runs of one commit from a fresh
# clone try the same inputs as far as both get in their time, where the code
# under test behaves the same each time (the parsers and decoders; not the
# remote's router, whose temporary folder and clock differ). A crash the
# step finds is found again, and a passing commit seldom fails later by the
# luck of the draw.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS_PER_TARGET" >&2
  exit 2
fi
build=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets=(bmp gif jpeg exif gif_lzw page decode_bmp decode_gif decode_jpeg)
# Today's formats: a header reader and a decoder each, seeded from the small
# pictures in tests/data/formats and the damaged ones.
formats=(png webp heif avif jxl tiff)
for name in "${formats[@]}"; do targets+=("$name" "decode_$name"); done
# The clip table's header readers and the Motion Photo locator, seeded with
# tiny clips ffmpeg makes here.
clips=(mp4 matroska avi mpegts)
for name in "${clips[@]}"; do targets+=("clip_$name"); done
targets+=(motion_photo)
# The remote's API, seeded with a few requests.
targets+=(remote_request)

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DKALIVUE_FUZZ=ON -DKALIVUE_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target fuzz_make_seeds "${targets[@]/#/fuzz_}"

corpus="$build/fuzz-corpus"
"$build/fuzz/fuzz_make_seeds" "$corpus"
for format in "${formats[@]}"; do mkdir -p "$corpus/$format"; done
for name in "${clips[@]}" ; do mkdir -p "$corpus/clip_$name"; done
mkdir -p "$corpus/motion_photo"
if command -v ffmpeg >/dev/null; then
  clip() { # OUT OPTIONS...: a fifth of a second of a 32x24 test pattern
    local out=$1
    shift
    ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=32x24:rate=10:duration=0.2 "$@" "$out" || true
  }
  clip "$corpus/clip_mp4/h264.mp4" -c:v libx264
  clip "$corpus/clip_mp4/mjpeg.mov" -c:v mjpeg
  clip "$corpus/clip_mp4/fragmented.mp4" -c:v libx264 -movflags frag_keyframe+empty_moov
  clip "$corpus/clip_mp4/turned.mp4" -c:v libx264 -vf setsar=3/2 -metadata:s:v:0 rotate=90
  clip "$corpus/clip_matroska/h264.mkv" -c:v libx264 -vf setsar=2/1
  clip "$corpus/clip_matroska/vp9.webm" -c:v libvpx-vp9 -deadline realtime
  clip "$corpus/clip_avi/mjpeg.avi" -c:v mjpeg
  clip "$corpus/clip_mpegts/h264.m2ts" -c:v libx264 -f mpegts
  clip "$corpus/clip_mpegts/timestamped.m2ts" -c:v libx264 -f mpegts -mpegts_m2ts_mode 1
  clip "$corpus/clip_mpegts/hevc.mts" -c:v libx265 -x265-params log-level=error -f mpegts
  clip "$corpus/clip_mpegts/mpeg2.mts" -c:v mpeg2video -f mpegts
  # A Motion Photo: a JPEG whose XMP gives the length of the MP4 after it.
  still=$corpus/motion_photo/still.jpg
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=32x24 -frames:v 1 "$still" || true
  if [ -s "$still" ] && [ -s "$corpus/clip_mp4/h264.mp4" ]; then
    length=$(stat -c %s "$corpus/clip_mp4/h264.mp4")
    xmp="http://ns.adobe.com/xap/1.0/"$'\x01'"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description"
    xmp+=" GCamera:MicroVideoOffset='$length'><Container:Directory><rdf:Seq><rdf:li><Container:Item"
    xmp+=" Item:Semantic='MotionPhoto' Item:Length='$length'/></rdf:li></rdf:Seq></Container:Directory>"
    xmp+="</rdf:Description></rdf:RDF></x:xmpmeta>"
    size=$((${#xmp} + 2))
    {
      head -c 2 "$still"
      printf "\\xff\\xe1\\x$(printf %02x $((size >> 8)))\\x$(printf %02x $((size & 255)))"
      # The signature ends with a zero byte, which a shell string cannot hold.
      printf '%s' "$xmp" | sed 's/\x01/\x00/'
      tail -c +3 "$still"
      cat "$corpus/clip_mp4/h264.mp4"
    } >"$corpus/motion_photo/motion.jpg"
    rm -f "$still"
  fi
fi

# Leaks inside the system's libraries that we cannot free are listed there.
export LSAN_OPTIONS=suppressions=$source_dir/tests/lsan.supp:print_suppressions=0
unit_seconds=${KALIVUE_FUZZ_UNIT_SECONDS:-60}
seed=${KALIVUE_FUZZ_SEED:-1}
timeout_code=124  # distinct from libFuzzer's error code (77) and the sanitizers' (1)

# fuzz NAME: runs one target, and writes its line and whether it failed to
# $build/fuzz-NAME.result.
fuzz() {
  local name=$1 log="$build/fuzz-$1.log" artifacts="$build/fuzz-artifacts/$1/" target kind seeds code result failed=0
  mkdir -p "$artifacts"
  target=$(find "$build/fuzz" -type f -name "fuzz_$name" -perm -u+x | head -n 1)
  kind=${name#decode_}
  # The kept malformed files are seeds too (libFuzzer writes new inputs to
  # the first folder only).
  seeds=("$corpus/$kind")
  [ -d "$source_dir/tests/data/malformed/$kind" ] && seeds+=("$source_dir/tests/data/malformed/$kind")
  for format in "${formats[@]}"; do
    [ "$kind" = "$format" ] && seeds+=("$source_dir/tests/data/formats")
  done
  # Crashes, sanitizer reports and leaks fail the step (libFuzzer's error
  # code). A unit past the per-unit time may only be slow under the
  # instrumentation (ten to a hundred times slower than the program, more on
  # a loaded machine): it is run again alone with ten times the time, and
  # only a unit that does not end then fails the step, as a hang
  # (KALIVUE_FUZZ_UNIT_SECONDS sets the per-unit time).
  code=0
  "$target" -seed="$seed" -max_total_time="$seconds" -timeout="$unit_seconds" -timeout_exitcode="$timeout_code" \
    -rss_limit_mb=2048 -artifact_prefix="$artifacts" -print_final_stats=1 "${seeds[@]}" >"$log" 2>&1 || code=$?
  if [ "$code" -eq 0 ]; then
    result=ok
  elif [ "$code" -eq "$timeout_code" ]; then
    local slow start
    slow=$(ls -t "$artifacts"timeout-* 2>/dev/null | head -n 1)
    start=$(date +%s)
    if [ -n "$slow" ] && "$target" -timeout=$((unit_seconds * 10)) -rss_limit_mb=2048 "$slow" >>"$log" 2>&1; then
      result="ok, but one input took over ${unit_seconds}s instrumented ($(($(date +%s) - start))s alone): $slow"
    else
      result="HANG or CRASH when run again (see $log; keep the input from $artifacts in tests/data/malformed/$kind/ once fixed)"
      failed=1
    fi
  else
    result="CRASH (see $log; keep the input from $artifacts in tests/data/malformed/$kind/ once fixed)"
    failed=1
  fi
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  printf '%s\nfuzz_%s: %s executions in %ss: %s\n' "$failed" "$name" "${runs:-?}" "$seconds" "$result" \
    >"$build/fuzz-$name.result"
}

# One target per core at a time: each is single-threaded.
jobs=${KALIVUE_FUZZ_JOBS:-$(nproc)}
for name in "${targets[@]}"; do
  rm -f "$build/fuzz-$name.result"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz "$name" &
done
wait
status=0
for name in "${targets[@]}"; do
  if [ ! -f "$build/fuzz-$name.result" ]; then
    echo "fuzz_$name: did not report"
    status=1
    continue
  fi
  [ "$(head -n 1 "$build/fuzz-$name.result")" = 0 ] || status=1
  tail -n +2 "$build/fuzz-$name.result"
done
exit $status
