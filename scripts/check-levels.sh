#!/usr/bin/env bash
# Every shipped level stays winnable: the bot (seed 1) plays each level template of the
# game scene in the release build and must win it, ending with the outcome, loss cause,
# crowd, score and world hash stored in tests/plays/levels.txt; then one run plays all of
# them in a row through the menus.
#
#   check-levels.sh                       compare with the stored plays
#   check-levels.sh --update              store them anew when only world hashes moved (a
#                                         change of what the world holds, not of how a level ends)
#   check-levels.sh --update --moved WHY  store them anew although outcomes, causes, crowds
#                                         or scores moved (a balance change): prints the
#                                         levels that moved and WHY, for the commit's message
#
# A plain --update refuses when a level ends otherwise than stored and names the levels.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${HUE_HEADLESS:-build/release/hue_headless}
stored=tests/plays/levels.txt
frames=8000
update=0
why=""
while (($#)); do
  case "$1" in
    --update) update=1 ;;
    --moved)
      [ $# -ge 2 ] && [ -n "$2" ] || { echo "levels: --moved needs the reason, as in --moved \"why\""; exit 2; }
      why=$2
      shift
      ;;
    *) echo "levels: unknown option $1 (--update, --update --moved \"why\")"; exit 2 ;;
  esac
  shift
done
if [ -n "$why" ] && [ $update = 0 ]; then
  echo "levels: --moved goes with --update"; exit 2
fi
field() { sed -n "s/^  \"$1\": \"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p"; }
mapfile -t levels < <(grep -o '"levels/[A-Za-z0-9_]*"' assets/scenes/game.json | tr -d '"')
[ "${#levels[@]}" -gt 0 ] || { echo "levels: no level templates in assets/scenes/game.json"; exit 1; }
out=()
fail=0
for t in "${levels[@]}"; do
  report=$("$bin" --bot --seed 1 --template "$t" --frames $frames --report json)
  outcome=$(field outcome <<<"$report")
  out+=("$t $outcome cause=$(field lossCause <<<"$report" | sed "s/^null$/none/") crowd=$(field crowd <<<"$report") score=$(field score <<<"$report") $(field hash <<<"$report")")
  if [ "$outcome" != "won" ]; then
    echo "levels: the bot does not win $t (outcome: $outcome)"; fail=1
  fi
done
n=${#levels[@]}
report=$("$bin" --bot --seed 1 --level 1 --levels "$n" --frames $((frames * n)) --report json)
out+=("all-in-a-row won=$(field levelsWon <<<"$report") lost=$(field levelsLost <<<"$report") score=$(field score <<<"$report") $(field hash <<<"$report")")

# How each play ends, without its hash: what a re-record must not change unasked.
declare -A was=()
if [ -f "$stored" ]; then
  while read -r name rest; do
    [ -n "$name" ] && was[$name]=${rest% *}
  done <"$stored"
fi
moved=()
for line in "${out[@]}"; do
  name=${line%% *}
  rest=${line#* }
  now=${rest% *}
  if [ "${was[$name]+set}" != set ]; then
    moved+=("$name: not stored before, now $now")
  elif [ "${was[$name]}" != "$now" ]; then
    moved+=("$name: stored ${was[$name]}, now $now")
  fi
  unset "was[$name]"
done
for name in "${!was[@]}"; do moved+=("$name: stored ${was[$name]}, no longer played"); done

if [ $update = 1 ]; then
  if ((${#moved[@]})) && [ -z "$why" ]; then
    echo "levels: not re-recorded: these plays end otherwise than stored:"
    printf '  %s\n' "${moved[@]}"
    echo "levels: if that is meant (a balance change), re-record with --update --moved \"why\""
    exit 1
  fi
  [ $fail = 0 ] || { echo "levels: not re-recorded: a level is not won"; exit 1; }
  printf '%s\n' "${out[@]}" >"$stored"
  echo "levels: stored plays written for ${#levels[@]} levels"
  if ((${#moved[@]})); then
    echo "levels: moved on purpose ($why):"
    printf '  %s\n' "${moved[@]}"
  fi
  exit 0
fi
if ((${#moved[@]})); then
  echo "levels: these plays end otherwise than stored:"
  printf '  %s\n' "${moved[@]}"
  fail=1
elif ! diff <(printf '%s\n' "${out[@]}") "$stored"; then
  echo "levels: a play no longer ends as stored (< now, > stored); if only world hashes moved, re-record with --update"
  fail=1
fi
[ $fail = 0 ] && echo "levels: all ${#levels[@]} levels won as stored"
exit $fail
