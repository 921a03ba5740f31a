#!/usr/bin/env bash
# The same content, script and seed must end in the same world state in the debug
# and the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/input.json" <<'JSON'
{"events": [{"frame": 10, "pointer": "down", "x": 270, "y": 300},
            {"frame": 40, "pointer": "move", "x": 320, "y": 420},
            {"frame": 90, "pointer": "up"}, {"frame": 120, "key": "Space"}]}
JSON
hash_of() {
  "$1" --frames 600 --seed 7 --input "$tmp/input.json" --save-dir "$tmp/save-$2" --report json |
    sed -n 's/^  "hash": "\(.*\)",$/\1/p'
}
a=$(hash_of build/debug/hue_headless debug)
b=$(hash_of build/release/hue_headless release)
if [ -z "$a" ] || [ "$a" != "$b" ]; then
  echo "determinism: debug $a, release $b differ"; exit 1
fi
# The bot's whole level, puzzle to the loss menu, across a bridge.
bot_hash_of() {
  "$1" --bot --level 2 --frames 1500 --seed 7 --report json | sed -n 's/^  "hash": "\(.*\)",$/\1/p'
}
c=$(bot_hash_of build/debug/hue_headless)
d=$(bot_hash_of build/release/hue_headless)
if [ -z "$c" ] || [ "$c" != "$d" ]; then
  echo "determinism: the bot's level ends at $c in debug, $d in release"; exit 1
fi
echo "determinism: debug and release both end at $a, and the bot's level at $c"
