#!/usr/bin/env bash
# The web build's checks: builds build/web/ (once), holds its size, compares its
# headless runner's world hashes with the native runner's, and plays it in a real
# browser (Debian's chromium driven by npm's playwright-core). Every build it runs takes
# HUE_JOBS jobs at most (default 6), as scripts/web.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build-only
extra=(chromium)
command -v npm >/dev/null || extra+=(npm)
bash scripts/deps.sh "${extra[@]}"
# The test's one npm package, as the lock file pins it.
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
bash scripts/web-bundle-size.sh
if [ ! -x build/release/hue_headless ] && [ ! -x build/debug/hue_headless ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target hue_headless -j "${HUE_JOBS:-6}"
fi
bash scripts/check-web-determinism.sh
node tests/web/browser_test.mjs
