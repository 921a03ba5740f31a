#!/usr/bin/env bash
# The soak: the headless bot plays LEVELS (50) levels in a row. Under ASan + UBSan
# (build/asan) no report may appear; in the release build (build/release) the peak
# resident memory over levels 41-50 may be at most 1.05 times the peak over levels 6-15,
# so nothing grows from level to level. Expects both builds to exist (as CI makes them).
set -euo pipefail
cd "$(dirname "$0")/.."
levels="${1:-50}"
frames=$((levels * 2000))  # a level takes well under 2000 frames; the bot stops when done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

played() { sed -n 's/^  bot: \([0-9]*\) won, \([0-9]*\) lost$/\1 \2/p' "$1" | awk '{print $1 + $2}'; }

# Sanitizers: any report fails the run.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  build/asan/hue_headless --bot --levels "$levels" --frames "$frames" --save-dir "$work/asan" \
  >"$work/asan.txt" 2>"$work/asan.err" || {
  echo "soak: the sanitizer run failed"
  tail -n 30 "$work/asan.err"
  exit 1
}
if grep -Eq "runtime error|AddressSanitizer|LeakSanitizer" "$work/asan.err"; then
  echo "soak: the sanitizers reported"
  grep -E -m 5 -A 10 "runtime error|AddressSanitizer|LeakSanitizer" "$work/asan.err"
  exit 1
fi
[ "$(played "$work/asan.txt")" -eq "$levels" ] || {
  echo "soak: the sanitizer run played $(played "$work/asan.txt") of $levels levels"
  exit 1
}

# Release: memory over the last ten levels against levels 6-15.
build/release/hue_headless --bot --levels "$levels" --frames "$frames" --save-dir "$work/release" >"$work/release.txt"
[ "$(played "$work/release.txt")" -eq "$levels" ] || {
  echo "soak: the release run played $(played "$work/release.txt") of $levels levels"
  exit 1
}
sed -n 's/^  peak resident memory per level (KiB)://p' "$work/release.txt" | awk -v n="$levels" '
  {
    for (i = 1; i <= NF; ++i) kb[i] = $i
    early = 0; late = 0
    for (i = 6; i <= 15 && i <= NF; ++i) if (kb[i] > early) early = kb[i]
    for (i = n - 9; i <= n && i <= NF; ++i) if (kb[i] > late) late = kb[i]
    ratio = early > 0 ? late / early : 99
    printf "soak: %d levels, sanitizers quiet; peak RSS levels 6-15 %d KiB, levels %d-%d %d KiB, ratio %.3f (at most 1.05)\n", n, early, n - 9, n, late, ratio
    exit !(NF >= n && ratio <= 1.05)
  }'
