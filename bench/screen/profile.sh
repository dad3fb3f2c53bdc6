#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where an automatic show spends its CPU: runs Kalivue on one set under Xvfb
# (as power.sh does) with perf sampling it, then prints the share of each
# library and the busiest functions.
#
#   profile.sh [-b BUILD] [-s SET] [-d SECONDS] [-c CACHE] [-o PERF_DATA]
#
# -o keeps perf's data there for `perf report -i`.
# BUILD: a Release build with -DKALIVUE_BENCH=ON (default: <repo>/build-bench).
# A benchmark helper, not a test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${KALIVUE_BUILD:-$repo/build-bench}
set=24mp
seconds=30
cache=/tmp/kalivue-bench
keep=
while getopts "b:s:d:c:o:" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    s) set=$OPTARG ;;
    d) seconds=$OPTARG ;;
    c) cache=$OPTARG ;;
    o) keep=$OPTARG ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
done
command -v perf >/dev/null || { echo "profile.sh: perf is missing (apt-get install linux-perf)" >&2; exit 1; }
"$here/make_sets.sh" "$build/bench/screen/kalivue_make_picture" "$cache" "$set"

# shellcheck source=session.sh
source "$here/session.sh"
start_session profile

# Under perf from its start, so that every thread it makes is sampled.
(cd "$cache/$set" && exec perf record -q -F 499 -g -o "$work/perf.data" -- "$build/src/app/kalivue" >"$work/out.log" 2>&1) &
perf_pid=$!
sleep "$seconds"
kill -INT "$perf_pid"
wait "$perf_pid" 2>/dev/null || true
[ -z "$keep" ] || cp "$work/perf.data" "$keep"
set +o pipefail  # head ends the reports early
echo "== by thread =="
perf report -i "$work/perf.data" --no-children --sort comm -g none --stdio 2>/dev/null | grep '%' | head -8
echo "== by library =="
perf report -i "$work/perf.data" --no-children --sort dso -g none --stdio 2>/dev/null | grep -v '^#' | grep -v '^$' | grep '%' | head -12
echo "== by function =="
perf report -i "$work/perf.data" --no-children --sort dso,symbol --stdio -g none 2>/dev/null | grep -v '^#' | grep -v '^$' | grep '%' | head -30
