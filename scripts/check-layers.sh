#!/usr/bin/env bash
# The walls between layers: the platform includes no game header, the front end includes
# only the platform (its shells, sdl and web, the renderer gl too), and inside the
# platform a room includes only rooms below it:
#   base < services < core < content < physics, render < particles, anim, audio, ui
# (rooms of one floor do not include each other; the top files may include every room).
# It ends with the check that no two folders of the tree include each other, which prints
# the game folders in their order.
set -euo pipefail
cd "$(dirname "$0")/.."
game='game|state|flow|player|crowd|objects|obstacles|painting|combiner|camera|audio|support'
bad=$(git grep -n -E "#include \"($game|frontend)/" -- src/platform || true)
bad+=$(git grep -n -E "#include \"($game)/" -- src/frontend 2>/dev/null || true)
# The front end's rooms: the GL renderer includes only the platform (no window, no page);
# each shell, the desktop (sdl) and the browser (web), only the renderer and the platform.
bad+=$(git grep -n -E '#include ["<](frontend/(sdl|web)/|SDL|emscripten/)' -- src/frontend/gl || true)
bad+=$(git grep -n -E '#include "frontend/web/' -- src/frontend/sdl || true)
bad+=$(git grep -n -E '#include "frontend/sdl/' -- src/frontend/web || true)
declare -A floor=([base]=0 [services]=1 [core]=2 [content]=3 [physics]=4 [render]=4
                  [particles]=5 [anim]=5 [audio]=5 [ui]=5)
for room in "${!floor[@]}"; do
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    target=$(sed -E 's|.*#include "platform/([a-z]+)/.*|\1|' <<<"$hit")
    [ "$target" = "$room" ] && continue
    if [ -z "${floor[$target]+x}" ] || ((floor[$target] >= floor[$room])); then
      bad+=$'\n'"$hit  (room $room may include only rooms below it)"
    fi
  done < <(git grep -n -E '#include "platform/[a-z]+/' -- "src/platform/$room" || true)
done
stray=$(git ls-files 'src/platform/*.cpp' 'src/platform/*.h' | grep -v -E '^src/platform/([a-z]+/|(PlatformTypes|AssetLoaders)\.(h|cpp)$)' || true)
[ -z "$stray" ] || bad+=$'\n'"files outside the rooms: $stray"
stray=$(git ls-files 'src/frontend/*.cpp' 'src/frontend/*.h' | grep -v -E '^src/frontend/(gl|sdl|web)/' || true)
[ -z "$stray" ] || bad+=$'\n'"front-end files outside its rooms (gl, sdl, web): $stray"
if [ -n "$(tr -d '\n' <<<"$bad")" ]; then
  echo "layer breach:"; echo "$bad"; exit 1
fi
echo "layers: clean"
# Across the whole tree, no two folders include each other.
bash scripts/check-folder-loops.sh
