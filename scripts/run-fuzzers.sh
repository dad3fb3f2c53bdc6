#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs each libFuzzer target for a bounded time.
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
# BUILD_DIR is configured with clang and -DKALIVUE_FUZZ=ON when it is not yet.
# Exits non-zero when a target crashes; prints each target's executions.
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

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DKALIVUE_FUZZ=ON -DKALIVUE_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target fuzz_make_seeds "${targets[@]/#/fuzz_}"

corpus="$build/fuzz-corpus"
"$build/fuzz/fuzz_make_seeds" "$corpus"
for format in "${formats[@]}"; do mkdir -p "$corpus/$format"; done

# Leaks inside the system's libraries that we cannot free are listed there.
export LSAN_OPTIONS=suppressions=$source_dir/tests/lsan.supp:print_suppressions=0
status=0
for name in "${targets[@]}"; do
  log="$build/fuzz-$name.log"
  artifacts="$build/fuzz-artifacts/$name/"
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
  if "$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts" -print_final_stats=1 "${seeds[@]}" >"$log" 2>&1; then
    result=ok
  else
    result="CRASH (see $log; keep the input from $artifacts in tests/data/malformed/$kind/ once fixed)"
    status=1
  fi
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  echo "fuzz_$name: ${runs:-?} executions in ${seconds}s: $result"
done
exit $status
