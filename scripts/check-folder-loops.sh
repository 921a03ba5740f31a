#!/usr/bin/env bash
# No two folders include each other, directly or through other folders: the game's
# folders, the front end, src/game, the platform's rooms and app/. An include that must
# close such a loop says why on its own line, in a comment starting `// loop:`; at most
# 3 of those may exist, and they are listed on every run.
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
    marked+=("$file:$line: $path  (${text#*// })")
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

if ((${#marked[@]})); then
  echo "includes that close a loop on purpose (${#marked[@]} of at most $max_marked):"
  printf '  %s\n' "${marked[@]}"
fi
status=0
if [ -n "$bad" ]; then
  echo "folder loops (break them, or mark the one include that must stay with a // loop: comment):"
  printf '%s' "$bad"
  status=1
fi
if ((${#marked[@]} > max_marked)); then
  echo "more than $max_marked includes close a loop"
  status=1
fi
((status == 0)) && echo "folder loops: none unmarked"
exit $status
