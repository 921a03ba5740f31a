#!/usr/bin/env bash
# How the shipped levels play for people, not just for the perfect bot: every level of the
# game scene, in the order players meet them, played by every bot skill (player models from
# "novice" to "expert") with SEEDS seeds each, headless and in parallel. Prints a table (win
# share, crowd at the finish, guards, war seconds, figures left behind), writes it as CSV and
# as a plot of the win share per level per skill, and checks the bands in
# tests/plays/balance-bands.txt; exits 1 when one is broken.
#
#   bash scripts/balance.sh [--first-seed N] [SEEDS]     (default 20 seeds from seed 1)
#
# --first-seed plays seeds N to N+SEEDS-1: a band that holds only from seed 1 is luck.
#
# Needs build/release/hue_headless (HUE_HEADLESS overrides); BALANCE_JOBS sets the
# parallel runs (default: the cores), BALANCE_OUT the output folder. Output in
# build/balance/: runs.csv (one line per play),
# balance.csv (the table) and balance.png (the plot, when gnuplot is there; scripts/deps.sh
# gnuplot-nox installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
first=1
if [ "${1:-}" = --first-seed ]; then
  [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "balance: --first-seed needs a whole number from 1, not ${2:-nothing}"; exit 2; }
  first=$2
  shift 2
fi
seeds=${1:-20}
[[ "$seeds" =~ ^[1-9][0-9]*$ ]] || { echo "balance: SEEDS must be a whole number from 1, not $seeds"; exit 2; }
bin=${HUE_HEADLESS:-build/release/hue_headless}
[ -x "$bin" ] || { echo "balance: no $bin; build it with cmake --build --preset release --target hue_headless"; exit 2; }
jobs=${BALANCE_JOBS:-$(nproc)}
bands=tests/plays/balance-bands.txt
out=${BALANCE_OUT:-build/balance}
skills=(novice casual expert)
mkdir -p "$out"

mapfile -t levels < <(grep -o '"levels/[A-Za-z0-9_]*"' assets/scenes/game.json | tr -d '"')
[ "${#levels[@]}" -gt 0 ] || { echo "balance: no level templates in assets/scenes/game.json"; exit 2; }

# One play: its CSV line. A level is won or lost well within 8000 frames; the bot stops
# soon after the outcome.
play() {
  local skill=$1 order=$2 level=$3 seed=$4 r
  r=$("$bin" --bot --bot-skill "$skill" --seed "$seed" --template "$level" --levels 1 --frames 8000 --report json)
  f() { sed -n "s/^ *\"$1\": \"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p" <<<"$r" | head -1; }
  echo "$skill,$order,${level#levels/},$seed,$(f outcome),$(f lossCause),$(f crowdAtFinish),$(f guards),$(f warSeconds),$(f figuresLeft)"
}
export -f play
export bin

{
  for skill in "${skills[@]}"; do
    for i in "${!levels[@]}"; do
      for ((s = first; s < first + seeds; ++s)); do echo "$skill $((i + 1)) ${levels[$i]} $s"; done
    done
  done
} | xargs -P "$jobs" -n 4 bash -c 'play "$@"' _ >"$out/runs.unsorted"
{
  echo "skill,order,level,seed,outcome,lossCause,crowdAtFinish,guards,warSeconds,figuresLeft"
  sort -t, -k1,1 -k2,2n -k4,4n "$out/runs.unsorted"
} >"$out/runs.csv"
rm -f "$out/runs.unsorted"

# The table: per skill and level, the win share and the means of what the plays saw.
awk -F, -v skills="${skills[*]}" 'NR > 1 {
    k = $1 SUBSEP $2; n[k]++; won[k] += ($5 == "won"); name[$2] = $3; if ($2 > last) last = $2
    crowd[k] += $7; guards[k] += $8; war[k] += $9; left[k] += $10
  }
  END {
    print "skill,order,level,plays,winPercent,crowdAtFinish,guards,warSeconds,figuresLeft"
    ns = split(skills, sk, " ")
    for (s = 1; s <= ns; ++s)
      for (o = 1; o <= last; ++o) {
        k = sk[s] SUBSEP o
        if (!n[k]) continue
        printf "%s,%d,%s,%d,%.1f,%.1f,%.1f,%.1f,%.1f\n", sk[s], o, name[o], n[k], 100 * won[k] / n[k],
          crowd[k] / n[k], guards[k] / n[k], war[k] / n[k], left[k] / n[k]
      }
  }' "$out/runs.csv" >"$out/balance.csv"

echo "balance: ${#levels[@]} levels x ${#skills[@]} skills x $seeds seeds from seed $first"
awk -F, 'NR == 1 { printf "%-7s %-3s %-9s %5s %5s %6s %6s %6s %5s\n", "skill", "#", "level", "plays", "win%", "crowd", "guards", "war s", "left"; next }
  { printf "%-7s %-3s %-9s %5d %5.1f %6.1f %6.1f %6.1f %5.1f\n", $1, $2, $3, $4, $5, $6, $7, $8, $9 }' "$out/balance.csv"

# The plot: win share per level (in play order), one line per skill.
if command -v gnuplot >/dev/null; then
  for skill in "${skills[@]}"; do
    awk -F, -v s="$skill" '$1 == s { print $2, $5, $3 }' "$out/balance.csv" >"$out/$skill.dat"
  done
  gnuplot <<EOF
set terminal pngcairo size 1000,560 font "DejaVu Sans,11" noenhanced
set output "$out/balance.png"
set title "Win share per level per player model ($seeds seeds)"
set ylabel "levels won (%)"
set yrange [0:105]
set xrange [0.5:${#levels[@]}.5]
set grid ytics
set key bottom left
set xtics rotate by -35 nomirror
plot "$out/novice.dat" using 1:2:xtic(3) with linespoints lw 2 pt 7 title "novice", \
     "$out/casual.dat" using 1:2 with linespoints lw 2 pt 5 title "casual", \
     "$out/expert.dat" using 1:2 with linespoints lw 2 pt 9 title "expert"
EOF
  rm -f "$out"/*.dat
  echo "balance: plot in $out/balance.png"
else
  echo "balance: no gnuplot, no plot (bash scripts/deps.sh gnuplot-nox installs it)"
fi

# The bands. Each line: SKILL RULE LEVELS ARGS; LEVELS in play order as FIRST-LAST, lastN
# (the last N levels) or all.
#   min P        every level of the range won at least P % of the plays
#   fall D       along the range, no level won more than D points more often than the one before,
#                beyond two standard errors of the two shares: at 10 seeds one play is 10
#                points, and a band must be broken by play, not by the seeds' noise
#   mean LO HI   the mean win share of the range lies from LO to HI %
awk -v last="${#levels[@]}" '
  FNR == NR { if (FNR > 1) { w[$1 SUBSEP $2] = $5; n[$1 SUBSEP $2] = $4; name[$2] = $3 } ; next }
  /^[[:space:]]*(#|$)/ { next }
  {
    skill = $1; rule = $2; range = $3
    if (range == "all") { lo = 1; hi = last }
    else if (range ~ /^last[0-9]+$/) { lo = last - substr(range, 5) + 1; hi = last }
    else { split(range, r, "-"); lo = r[1]; hi = (r[2] == "" ? r[1] : r[2]) }
    if (rule == "min") {
      for (o = lo; o <= hi; ++o)
        if (w[skill SUBSEP o] + 0 < $4) { printf "balance: %s wins %s (level %d) %.1f %% of the time, below %s %%\n", skill, name[o], o, w[skill SUBSEP o], $4; bad = 1 }
    } else if (rule == "fall") {
      for (o = lo + 1; o <= hi; ++o) {
        a = w[skill SUBSEP (o - 1)] / 100; b = w[skill SUBSEP o] / 100
        noise = 200 * sqrt(a * (1 - a) / n[skill SUBSEP (o - 1)] + b * (1 - b) / n[skill SUBSEP o])
        if (100 * (b - a) > $4 + noise) { printf "balance: for %s, %s (level %d, %.1f %%) is more than %s points easier than %s (%.1f %%), beyond the noise of the plays (%.1f points)\n", skill, name[o], o, w[skill SUBSEP o], $4, name[o - 1], w[skill SUBSEP (o - 1)], noise; bad = 1 }
      }
    } else if (rule == "mean") {
      s = 0; for (o = lo; o <= hi; ++o) s += w[skill SUBSEP o]; m = s / (hi - lo + 1)
      if (m < $4 || m > $5) { printf "balance: %s wins levels %d-%d %.1f %% of the time on the mean, outside %s-%s %%\n", skill, lo, hi, m, $4, $5; bad = 1 }
    } else { printf "balance: %s:%d: unknown rule %s\n", FILENAME, FNR, rule; bad = 1 }
    ++rules
  }
  END { if (!rules) { print "balance: no bands read"; bad = 1 } ; exit bad }' FS=, "$out/balance.csv" FS=' ' "$bands" ||
  { echo "balance: a band is broken ($bands)"; exit 1; }
echo "balance: every band of $bands holds"
