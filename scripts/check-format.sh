#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C or C++ file of the tree does not follow .clang-format, or
# when a source or build file does not say its licence in its first lines;
# `scripts/check-format.sh --fix` rewrites the C and C++ files.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
fi
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c' '*.sh' '*.py' '*CMakeLists.txt' debian/rules)
unlicensed=()
for file in "${sources[@]}"; do
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || unlicensed+=("$file")
done
if [ ${#unlicensed[@]} -gt 0 ]; then
  printf 'no SPDX line in the first lines of: %s\n' "${unlicensed[@]}" >&2
  exit 1
fi
