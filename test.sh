#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: the unit tests (also
# under AddressSanitizer and UndefinedBehaviorSanitizer), the real-window
# tests under Xvfb, a short soak (also under the sanitizers), a short run of
# each fuzzer, and the Debian package installed and purged.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh test
# shellcheck source=scripts/compiler-cache.sh
. scripts/compiler-cache.sh
jobs=$(nproc)
# stage TITLE: its heading, with the time spent so far.
stage() { echo "== $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }
fuzz_seconds=${KALIVUE_FUZZ_SECONDS:-20}

stage "build"
cmake -S . -B build -G Ninja -DKALIVUE_WERROR=ON -DKALIVUE_BENCH=ON >/dev/null
cmake --build build -j"$jobs"

stage "build with sanitizers"
cmake -S . -B build-asan -G Ninja -DKALIVUE_WERROR=ON -DKALIVUE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"

status=0
stage "format"
scripts/check-format.sh || status=1

stage "tests"
ctest --test-dir build -j"$jobs" --output-on-failure || status=1

stage "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L unit -j"$jobs" --output-on-failure || status=1

stage "short soak under Xvfb, then again under AddressSanitizer and LeakSanitizer"
bench/screen/soak.sh -s -b build || status=1
bench/screen/soak.sh -s -a -b build -k build-asan/src/app/kalivue || status=1

if [ -f fuzz/CMakeLists.txt ]; then
  stage "fuzzers, ${fuzz_seconds}s each"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKALIVUE_FUZZ=ON -DKALIVUE_TESTS=OFF >/dev/null
  scripts/run-fuzzers.sh build-fuzz "$fuzz_seconds" || status=1
fi

stage "the Debian package: built, installed, run from /usr/bin, purged"
tests/package/test_package.sh || status=1

stage "./run.sh without a display"
rm -rf screenshots
if env -u DISPLAY -u WAYLAND_DISPLAY KALIVUE_HEADLESS_SECONDS=8 ./run.sh && ls screenshots/slide-*.png >/dev/null 2>&1; then
  echo "run.sh: screenshots saved"
else
  echo "run.sh: no screenshots"
  status=1
fi

echo "== done in $((SECONDS / 60)) min $((SECONDS % 60)) s"
exit $status
