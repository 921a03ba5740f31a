#!/usr/bin/env bash
# One world on every CPU: cross-builds the headless runner for 64-bit ARM (the phones'
# CPU) with Debian's g++-aarch64-linux-gnu, statically linked, and plays the scripts of
# check-determinism.sh and check-web-determinism.sh under qemu-user against the native
# release runner, frame hash by frame hash. Needs build/release/hue_headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh g++-aarch64-linux-gnu qemu-user
native=build/release/hue_headless
[ -x "$native" ] || { echo "arm64 determinism: $native is not built (cmake --build --preset release --target hue_headless)"; exit 1; }
cmake -S . -B build/arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DHUE_HEADLESS_ONLY=ON -DHUE_BUILD_TESTS=OFF -DHUE_BUILD_BENCH=OFF -DHUE_WERROR=ON -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build build/arm64 -j "${HUE_JOBS:-2}" --target hue_headless
arm=build/arm64/hue_headless

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/press-and-key.json" <<'JSON'
{"events": [{"frame": 10, "pointer": "down", "x": 270, "y": 300},
            {"frame": 40, "pointer": "move", "x": 320, "y": 420},
            {"frame": 90, "pointer": "up"}, {"frame": 120, "key": "Space"}]}
JSON
cp tests/web/puzzle-and-menu.json tests/web/puzzle-and-run.json "$tmp/"

# The frame hashes of a report, one a line.
frames_of() { sed -n '/"frameHashes": \[/,/\]/s/^ *"\([0-9a-f]*\)",\{0,1\}$/\1/p' "$1"; }
status=0
compare() {
  local what=$1
  shift
  rm -rf "$tmp/save-native" "$tmp/save-arm"
  "$native" "$@" --report json --frame-hashes --save-dir "$tmp/save-native" >"$tmp/native.json"
  qemu-aarch64 "$arm" "$@" --report json --frame-hashes --save-dir "$tmp/save-arm" >"$tmp/arm.json"
  frames_of "$tmp/native.json" >"$tmp/native.txt"
  frames_of "$tmp/arm.json" >"$tmp/arm.txt"
  local n
  n=$(wc -l <"$tmp/native.txt")
  if [ "$n" = 0 ]; then
    echo "arm64 determinism: $what: no frame hashes"; status=1; return
  fi
  if ! cmp -s "$tmp/native.txt" "$tmp/arm.txt"; then
    local first
    first=$(diff <(cat -n "$tmp/native.txt") <(cat -n "$tmp/arm.txt") | sed -n 's/^< *\([0-9]*\).*/\1/p' | head -1)
    echo "arm64 determinism: $what: frame ${first:-?} differs (native $(sed -n "${first:-1}p" "$tmp/native.txt"), arm64 $(sed -n "${first:-1}p" "$tmp/arm.txt"))"
    status=1; return
  fi
  echo "arm64 determinism: $what: $n frames alike, ending at $(tail -1 "$tmp/native.txt")"
}

# check-determinism.sh's press and key, and its bot across a bridge.
compare "press-and-key seed 7" --frames 600 --seed 7 --input "$tmp/press-and-key.json"
compare "bot level 2 seed 7" --bot --level 2 --frames 1500 --seed 7
# check-web-determinism.sh's scripted plays and the bot's whole level.
for seed in 7 12345; do
  for script in press-and-key puzzle-and-menu puzzle-and-run; do
    [ "$script/$seed" = press-and-key/7 ] && continue  # played above
    compare "$script seed $seed" --frames 600 --seed "$seed" --input "$tmp/$script.json"
  done
  compare "bot seed $seed" --bot --frames 3000 --seed "$seed"
done
exit $status
