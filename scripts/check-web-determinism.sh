#!/usr/bin/env bash
# One world on every target: the native runner and the WebAssembly one under node play
# the same scripts with the same seed to the same world hash, frame by frame. Needs
# build/web-node/hue_headless.js and the native runner of the debug or release build (each
# one that is built is compared).
set -euo pipefail
cd "$(dirname "$0")/.."
web=build/web-node/hue_headless.js
[ -f "$web" ] || { echo "web determinism: $web is not built (bash scripts/web.sh --build-only)"; exit 1; }
natives=()
for exe in build/debug/hue_headless build/release/hue_headless; do
  [ -x "$exe" ] && natives+=("$exe")
done
((${#natives[@]})) || { echo "web determinism: no native hue_headless is built"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/press-and-key.json" <<'JSON'
{"events": [{"frame": 10, "pointer": "down", "x": 270, "y": 300},
            {"frame": 40, "pointer": "move", "x": 320, "y": 420},
            {"frame": 90, "pointer": "up"}, {"frame": 120, "key": "Space"}]}
JSON
cp tests/web/puzzle-and-menu.json tests/web/puzzle-and-run.json "$tmp/"
status=0
# Three scripted plays (a press and a key; the puzzle and the menus; the puzzle and the
# run) and the bot's play of a whole level.
for script in press-and-key puzzle-and-menu puzzle-and-run bot; do
  for seed in 7 12345; do
    if [ "$script" = bot ]; then
      args=(--bot --frames 3000 --seed "$seed" --report json --frame-hashes)
    else
      args=(--frames 600 --seed "$seed" --input "$tmp/$script.json" --report json --frame-hashes)
    fi
    node "$web" "${args[@]}" --save-dir "$tmp/web-$script-$seed" > "$tmp/web.json"
    for native in "${natives[@]}"; do
      rm -rf "$tmp/native-save"
      "$native" "${args[@]}" --save-dir "$tmp/native-save" > "$tmp/native.json"
      if ! node - "$tmp/native.json" "$tmp/web.json" "$script seed $seed, $native" <<'JS'; then status=1; fi
const fs = require('fs');
const [a, b] = process.argv.slice(2, 4).map(f => JSON.parse(fs.readFileSync(f, 'utf8')));
const what = process.argv[4];
const fa = a.frameHashes || [], fb = b.frameHashes || [];
let first = -1;
for (let i = 0; i < Math.max(fa.length, fb.length); ++i) if (fa[i] !== fb[i]) { first = i; break; }
if (first >= 0 || fa.length === 0) {
  console.log(`web determinism: ${what}: frame ${first + 1} differs (native ${fa[first]}, web ${fb[first]})`);
  process.exit(1);
}
if (a.phase !== b.phase || a.currentOutput !== b.currentOutput) {
  console.log(`web determinism: ${what}: the game differs (native ${a.phase}/${a.currentOutput}, web ${b.phase}/${b.currentOutput})`);
  process.exit(1);
}
console.log(`web determinism: ${what}: ${fa.length} frames alike, ending at ${a.hash} (${a.phase})`);
JS
    done
  done
done
exit $status
