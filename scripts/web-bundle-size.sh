#!/usr/bin/env bash
# What a phone downloads on its first visit: every file of build/web/ as the server
# sends it (its brotli copy where there is one), summed, in megabytes (10^6 bytes).
# Goal: at most 0.5 (the browser test measures the real visit, too).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/web/index.html ] || { echo "bundle: build/web/ is not built (bash scripts/web.sh --build-only)"; exit 1; }
total=0
while IFS= read -r -d '' f; do
  n=$(stat -c %s "$f")
  [ -f "$f.br" ] && n=$(stat -c %s "$f.br")
  printf '  %-34s %9d bytes, %9d sent\n' "${f#build/web/}" "$(stat -c %s "$f")" "$n"
  total=$((total + n))
done < <(find build/web -type f ! -name '*.br' ! -name '*.gz' -print0 | sort -z)
mb=$(awk -v t="$total" 'BEGIN { printf "%.3f", t / 1e6 }')
echo "RATIO web_bundle_mb $mb goal <= 0.5"
awk -v m="$mb" 'BEGIN { exit !(m <= 0.5) }' || { echo "bundle: $mb MB is over the 0.5 MB goal"; exit 1; }
