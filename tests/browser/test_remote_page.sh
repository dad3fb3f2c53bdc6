#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The remote's page in Chromium at phone size, against a running frame:
#   test_remote_page.sh http://127.0.0.1:PORT/?pair=CODE [--shots DIR]
# The locked playwright-core goes into BROWSER_TEST_DIR (build/browser-test by
# default) once; it drives Debian's Chromium (CHROMIUM, /usr/bin/chromium by
# default) and never downloads a browser. Exit status 77: nothing to run the
# page with (no node, npm or Chromium, or the packages cannot be installed).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=${BROWSER_TEST_DIR:-$here/../../build/browser-test}
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium}
[ $# -ge 1 ] || { echo "usage: $0 http://HOST:PORT/?pair=CODE [--shots DIR]" >&2; exit 2; }

for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool" >&2; exit 77; }
done
[ -x "$CHROMIUM" ] || { echo "SKIP: no Chromium at $CHROMIUM" >&2; exit 77; }

mkdir -p "$dir"
if ! cmp -s "$here/package-lock.json" "$dir/package-lock.json" || [ ! -d "$dir/node_modules/playwright-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$dir/"
  if ! PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error; then
    rm -f "$dir/package-lock.json"
    echo "SKIP: npm ci could not install playwright-core" >&2
    exit 77
  fi
fi
cp "$here/remote_page.mjs" "$dir/"
exec node "$dir/remote_page.mjs" "$@"
