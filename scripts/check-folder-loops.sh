#!/usr/bin/env bash
# No two folders include each other, directly or through other folders: the game's
# folders, the front end, src/game, the platform's rooms and app/. An include that must
# close such a loop says why on its own line, in a comment starting `// loop:`, and every
# one is listed on every run. The runtime (the platform, the front end, src/game, app/)
# may have at most 3 of them; the game's subsystem folders call each other through their
# single instances (the runner asks the level controller, the level controller builds the
# runner ...), so each of those calls up the order is marked where it stands:
#   support < painting < audio < camera < crowd < player < objects < combiner < flow
set -euo pipefail
cd "$(dirname "$0")/.."
readonly max_marked=3

# The folder of a quoted include seen from a file in folder `here`: beside it, or under src/.
include_folder() {  # here, included path
  local p
  if [ -e "$1/$2" ]; then p="$1/$2"; elif [ -e "src/$2" ]; then p="src/$2"; else return 0; fi
  p=${p%/*}
  while [[ "$p" == */../* ]]; do p=$(sed -E 's|[^/]+/\.\./||' <<<"$p"); done
  echo "${p%/.}"
}

declare -A edges=()     # "from to" -> the include lines behind it
declare -A next=()      # from -> space-separated folders it includes
marked=()
calls=()
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ "$text" =~ \#include\ \"([^\"]+)\" ]] || continue
  path=${BASH_REMATCH[1]}
  from=${file%/*}
  to=$(include_folder "$from" "$path")
  [ -n "$to" ] && [ "$to" != "$from" ] || continue
  if [[ "$text" =~ //\ loop: ]]; then
    if [[ "$file" =~ ^src/(support|painting|audio|camera|objects|crowd|player|combiner|flow)/ ]]; then
      calls+=("$file:$line: $path  (${text#*// })")
    else
      marked+=("$file:$line: $path  (${text#*// })")
    fi
    continue
  fi
  key="$from $to"
  [ -n "${edges[$key]+x}" ] || next[$from]+=" $to"
  edges[$key]+="$file:$line: #include \"$path\""$'\n'
done < <(git grep -n -E '^[[:space:]]*#include "' -- 'src/*.h' 'src/*.cpp' 'app/*.h' 'app/*.cpp')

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

echo "includes of the runtime that close a loop on purpose: ${#marked[@]} of at most $max_marked"
((${#marked[@]} == 0)) || printf '  %s\n' "${marked[@]}"
if ((${#calls[@]})); then
  echo "calls between the game's subsystems that close a loop on purpose (${#calls[@]}):"
  printf '  %s\n' "${calls[@]}"
fi
status=0
if [ -n "$bad" ]; then
  echo "folder loops (break them, or mark the one include that must stay with a // loop: comment):"
  printf '%s' "$bad"
  status=1
fi
if ((${#marked[@]} > max_marked)); then
  echo "more than $max_marked includes of the runtime close a loop"
  status=1
fi
((status == 0)) && echo "folder loops: none unmarked"
exit $status
