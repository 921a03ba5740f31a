#!/usr/bin/env bash
# No two folders include each other, directly or through other folders, anywhere in the
# tree: the platform's rooms, the game's folders, src/game, the front end, app/, the
# tests, the benches and the fuzz targets. There is no exception: a lower part that must
# tell or ask a higher one does it through an interface of its own room that the higher
# type implements. Prints the game's folders in their order, lowest first.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folder of a quoted include seen from a file in folder `here`: beside it, under src/
# or under tests/ (the tests' shared fixtures).
include_folder() {  # here, included path
  local p
  if [ -e "$1/$2" ]; then
    p="$1/$2"
  elif [ -e "src/$2" ]; then
    p="src/$2"
  elif [ -e "tests/$2" ]; then
    p="tests/$2"
  else
    return 0
  fi
  p=${p%/*}
  while [[ "$p" == */../* ]]; do p=$(sed -E 's|[^/]+/\.\./||' <<<"$p"); done
  echo "${p%/.}"
}

declare -A edges=()  # "from to" -> the include lines behind it
declare -A next=()   # from -> space-separated folders it includes
declare -A folders=()
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ "$text" =~ \#include\ \"([^\"]+)\" ]] || continue
  path=${BASH_REMATCH[1]}
  from=${file%/*}
  folders[$from]=1
  to=$(include_folder "$from" "$path")
  [ -n "$to" ] && [ "$to" != "$from" ] || continue
  key="$from $to"
  [ -n "${edges[$key]+x}" ] || next[$from]+=" $to"
  edges[$key]+="$file:$line: #include \"$path\""$'\n'
done < <(git grep -n -E '^[[:space:]]*#include "' -- '*.h' '*.cpp')

# Whether `to` reaches `from` through the includes.
reaches() {  # start, goal
  local -A seen=([$1]=1)
  local queue=("$1") at n
  while ((${#queue[@]})); do
    at=${queue[0]}
    queue=("${queue[@]:1}")
    [ "$at" = "$2" ] && return 0
    for n in ${next[$at]-}; do
      [ -n "${seen[$n]+x}" ] && continue
      seen[$n]=1
      queue+=("$n")
    done
  done
  return 1
}

bad=""
while IFS= read -r key; do
  from=${key% *}
  to=${key#* }
  if reaches "$to" "$from"; then bad+="$from -> $to closes a loop:"$'\n'"$(sort -t: -k1,1 -k2,2n <<<"${edges[$key]}" | sed '/^$/d; s/^/  /')"$'\n'; fi
done < <(printf '%s\n' "${!edges[@]}" | sort)

if [ -n "$bad" ]; then
  echo "folder loops (a lower folder calls up through an interface of its own that the upper type implements):"
  printf '%s' "$bad"
  exit 1
fi

# The game's folders by height: each sits above every folder it includes; folders of one
# height include nothing of each other.
game=()
for f in "${!folders[@]}"; do
  if [[ "$f" =~ ^src/[a-z]+$ && "$f" != src/platform && "$f" != src/frontend ]]; then game+=("${f#src/}"); fi
done
declare -A height=()
for f in "${game[@]}"; do height[$f]=0; done
changed=1
while ((changed)); do
  changed=0
  for f in "${game[@]}"; do
    for n in ${next[src/$f]-}; do
      n=${n#src/}
      [ -n "${height[$n]+x}" ] || continue
      if ((height[$n] + 1 > height[$f])); then
        height[$f]=$((height[$n] + 1))
        changed=1
      fi
    done
  done
done
order=""
for ((h = 0; h < ${#game[@]}; ++h)); do
  floor=$(for f in "${game[@]}"; do if ((height[$f] == h)); then echo "$f"; fi; done | sort | paste -sd, - | sed 's/,/, /g')
  [ -n "$floor" ] && order+="${order:+ < }$floor"
done
echo "game folders, lowest first: $order"
echo "folder loops: none"
