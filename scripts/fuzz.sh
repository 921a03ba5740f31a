#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, ASan + UBSan) and runs each for SECONDS
# seconds from its seeds (content of assets/, fuzz/seeds, fuzz/regressions) with its
# dictionary. One line per target, then "fuzz: N targets, C crashes"; exits 1 on a crash.
# A crash's input is left in build/fuzz/crashes/<target>/: add it to fuzz/regressions/<target>/
# once mended, and the normal tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bash scripts/deps.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

# Seeds from the game's own content, per target.
seeds_of() {
  case "$1" in
    template) echo assets/scenes assets/objects assets/levels ;;
    world) echo assets/objects ;;
    level) echo assets/levels ;;
    picture) echo assets/pictures ;;
    *) echo "" ;;
  esac
}

out=build/fuzz/run
total=0
crashes=0
for exe in build/fuzz/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  target="${name#fuzz_}"
  corpus="$out/corpus/$target"
  found="build/fuzz/crashes/$target"
  mkdir -p "$corpus" "$found"
  for dir in $(seeds_of "$target") "fuzz/seeds/$target" "fuzz/regressions/$target"; do
    [ -d "$dir" ] && find "$dir" -maxdepth 1 -type f -exec cp -n {} "$corpus/" \;
  done
  dict=()
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
  log="$out/$target.log"
  set +e
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$found/" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
  n="$(find "$found" -type f | wc -l)"
  if [ "$rc" -ne 0 ] && [ "$n" -eq 0 ]; then n=1; fi  # died without leaving its input
  echo "$name: ${execs:-0} execs, ${rate:-0} exec/s, $n crashes"
  if [ "$n" -gt 0 ]; then
    echo "  see $log and $found/"
  fi
  total=$((total + 1))
  crashes=$((crashes + n))
done
echo "fuzz: $total targets, $crashes crashes"
[ "$crashes" -eq 0 ]
