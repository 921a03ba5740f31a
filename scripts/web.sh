#!/usr/bin/env bash
# The game in a browser: installs what the web build needs (emscripten, fontTools and
# node from Debian), builds the deployable folder build/web/ (only what the page loads,
# named by content, each file beside its .br and .gz; see scripts/web-pack.mjs) and the
# headless runner for node in build/web-node/, and serves the game on 127.0.0.1.
# --build-only stops after the build; --host and --port go to the server (--host 0.0.0.0
# shares the game with phones on the same network).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
serve_args=()
while (($#)); do
  case "$1" in
    --build-only) build_only=1; shift ;;
    --host|--port) serve_args+=("$1" "$2"); shift 2 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1 (see --help)"; exit 2 ;;
  esac
done

extra=(emscripten python3-fonttools)
command -v node >/dev/null || extra+=(nodejs)
bash scripts/deps.sh "${extra[@]}"

# Debian's emscripten runs its JavaScript tools on the node modules Debian installs.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# The system libraries are built into emscripten's cache on first use; where that
# cache is not writable (not root), a cache of our own.
if [ -z "${EM_CACHE:-}" ] && [ ! -w "$(em-config CACHE 2>/dev/null || echo /nonexistent)" ]; then
  export EM_CACHE="$PWD/build/emscripten-cache"
fi

jobs=${HUE_JOBS:-6}
emcmake cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUE_WERROR=ON -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 \
  -DHUE_BUILD_TESTS=OFF -DHUE_BUILD_BENCH=OFF >/dev/null
cmake --build build/web-cmake -j "$jobs"

# The node runner is no part of what a phone loads: it lives beside the page's folder.
rm -rf build/web-node
mkdir -p build/web-node
cp build/web-cmake/hue_headless.js build/web-cmake/hue_headless.wasm build/web-node/
node scripts/web-pack.mjs --build build/web-cmake --out build/web

((build_only)) && exit 0
exec node scripts/web-serve.mjs --dir build/web "${serve_args[@]}"
