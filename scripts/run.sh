#!/usr/bin/env bash
# Builds the game in release and opens its window on its embedded content.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target hue_game_exe hue_headless
exec ./build/release/hue_game "$@"
