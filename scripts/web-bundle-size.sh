#!/usr/bin/env bash
# What a phone downloads: every file of build/web/ compressed on its own with gzip -9
# (as a server sends it), summed, in megabytes (10^6 bytes). Goal: at most 3.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/web/index.html ] || { echo "bundle: build/web/ is not built (bash scripts/web.sh --build-only)"; exit 1; }
total=0
while IFS= read -r -d '' f; do
  n=$(gzip -9 -c "$f" | wc -c)
  printf '  %-24s %9d bytes, %9d gzipped\n' "${f#build/web/}" "$(stat -c %s "$f")" "$n"
  total=$((total + n))
done < <(find build/web -type f -print0 | sort -z)
mb=$(awk -v t="$total" 'BEGIN { printf "%.3f", t / 1e6 }')
echo "RATIO web_bundle_mb $mb goal <= 3"
awk -v m="$mb" 'BEGIN { exit !(m <= 3) }' || { echo "bundle: $mb MB is over the 3 MB goal"; exit 1; }
