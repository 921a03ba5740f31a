#!/usr/bin/env bash
# Runs every benchmark program of the release build a number of times (default 10) and
# says for each claim (a "RATIO name value goal <= bound" line) in how many runs it held,
# with its best and worst value: a claim that holds only sometimes is decided by noise.
# Usage: scripts/bench.sh [RUNS] [PROGRAM...]   (programs default to every bench_*)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
shift || true
dir=build/release
if [ $# -gt 0 ]; then progs=("$@"); else mapfile -t progs < <(ls "$dir"/bench_* | xargs -n1 basename); fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for p in "${progs[@]}"; do
  for ((i = 0; i < runs; ++i)); do
    "$dir/$p" 2>/dev/null | grep '^RATIO ' >>"$out" || echo "RATIO ${p}_failed_to_run 1 goal <= 0" >>"$out"
  done
done
awk -v runs="$runs" '
  { name = $2; v = $3 + 0; op = $5; bound = $6 + 0
    ok = (op == "<=") ? (v <= bound) : (v >= bound)
    n[name]++; held[name] += ok; goal[name] = op " " bound
    if (!(name in lo) || v < lo[name]) lo[name] = v
    if (!(name in hi) || v > hi[name]) hi[name] = v
    if (!(name in order)) { order[name] = ++count; names[count] = name } }
  END { bad = 0
    for (i = 1; i <= count; ++i) { k = names[i]
      printf "%-36s held %2d/%-2d  %10.3f .. %-10.3f goal %s\n", k, held[k], n[k], lo[k], hi[k], goal[k]
      if (held[k] < n[k]) bad++ }
    printf "bench: %d claims, %d not held in every run\n", count, bad }' "$out"
