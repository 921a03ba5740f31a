#!/usr/bin/env bash
# Every shipped level stays winnable: the bot (seed 1) plays each level template of the
# game scene in the release build and must win it, ending in the world hash stored in
# tests/plays/levels.txt; then one run plays all of them in a row through the menus.
# `--update` writes the stored plays anew (a commit of its own that says why).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${HUE_HEADLESS:-build/release/hue_headless}
stored=tests/plays/levels.txt
frames=8000
update=0
[ "${1:-}" = "--update" ] && update=1
field() { sed -n "s/^  \"$1\": \"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p"; }
mapfile -t levels < <(grep -o '"levels/[A-Za-z0-9_]*"' assets/scenes/game.json | tr -d '"')
[ "${#levels[@]}" -gt 0 ] || { echo "levels: no level templates in assets/scenes/game.json"; exit 1; }
out=()
fail=0
for t in "${levels[@]}"; do
  report=$("$bin" --bot --seed 1 --template "$t" --frames $frames --report json)
  outcome=$(field outcome <<<"$report")
  hash=$(field hash <<<"$report")
  out+=("$t $outcome $hash")
  if [ "$outcome" != "won" ]; then
    echo "levels: the bot does not win $t (outcome: $outcome)"; fail=1
  fi
done
n=${#levels[@]}
report=$("$bin" --bot --seed 1 --level 1 --levels "$n" --frames $((frames * n)) --report json)
out+=("all-in-a-row won=$(field levelsWon <<<"$report") lost=$(field levelsLost <<<"$report") $(field hash <<<"$report")")
if [ $update = 1 ]; then
  printf '%s\n' "${out[@]}" >"$stored"
  echo "levels: stored plays written for ${#levels[@]} levels"; exit $fail
fi
if ! diff <(printf '%s\n' "${out[@]}") "$stored"; then
  echo "levels: a play no longer ends as stored (< now, > stored); if only the frame's order changed, re-record with --update"
  fail=1
fi
[ $fail = 0 ] && echo "levels: all ${#levels[@]} levels won as stored"
exit $fail
