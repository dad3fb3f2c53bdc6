#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs bench_write_page and prints the medians and the ratios the targets
# are stated in. Usage: bench/run-write-page.sh BUILD_DIR [REPETITIONS]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [REPETITIONS]}
reps=${2:-9}
cmake --build "$build" -j2 --target bench_write_page >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/bench_write_page" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
med = {r["run_name"].removesuffix("/real_time"): r["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[r["time_unit"]]
       for r in runs if r.get("aggregate_name") == "median"}
ok = True
print(f"{'picture':<10} {'WritePage':>10} {'cat':>8} {'read':>8} {'/cat':>6} {'/read':>6}  target (ms)")
for fmt in ("jpg", "gif", "bmp"):
    for size in ("1MP", "24MP", "50MP"):
        w, c, r = (med[f"{k}/{fmt}/{size}"] for k in ("WritePage", "Cat", "ReadFile"))
        if fmt == "jpg":
            good, target = w < 1.0, "median < 1 ms"
        else:
            good, target = w <= 1.2 * c, "<= 1.2x cat"
        ok &= good
        print(f"{fmt + '/' + size:<10} {w:10.4f} {c:8.4f} {r:8.4f} {w / c:6.2f} {w / r:6.2f}  "
              f"{target}: {'met' if good else 'MISSED'}")
scale = med["WritePage/jpg/50MP"] / med["WritePage/jpg/1MP"]
ok &= scale <= 1.5
print(f"jpg 50MP / 1MP: {scale:.2f} (target <= 1.5): {'met' if scale <= 1.5 else 'MISSED'}")
sys.exit(0 if ok else 1)
PY
