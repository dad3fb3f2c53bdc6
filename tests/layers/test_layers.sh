#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Folders under src/ are layers, lowest first as src/CMakeLists.txt lists
# them: a file includes only its own layer and those below it.
set -euo pipefail
src=${1:?usage: test_layers.sh SRC_DIR}
order=$(sed -n 's/^foreach(module \(.*\))$/\1/p' "$src/CMakeLists.txt")
[ -n "$order" ] || { echo "no layer order in $src/CMakeLists.txt"; exit 1; }
declare -A rank
i=0
for layer in $order; do rank[$layer]=$i; i=$((i + 1)); done

faults=0
for layer in $order; do
  while IFS= read -r -d '' file; do
    while IFS=: read -r line included; do
      [ -n "${rank[$included]+set}" ] || continue
      if [ "${rank[$included]}" -gt "${rank[$layer]}" ]; then
        echo "${file#"$src"/}:$line includes $included/, a layer above $layer/"
        faults=$((faults + 1))
      fi
    done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z]+/' "$file" |
             sed -E 's/^([0-9]+):.*"([a-z]+)\/$/\1:\2/')
  done < <(find "$src/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
if [ "$faults" -gt 0 ]; then
  echo "$faults include(s) point up"
  exit 1
fi
echo "layers: every include points down ($order)"
