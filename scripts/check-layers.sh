#!/usr/bin/env bash
# The platform includes no game header; the front end includes only the platform.
set -euo pipefail
cd "$(dirname "$0")/.."
game='flow|player|crowd|objects|painting|combiner|camera|audio|support'
bad=$(git grep -n -E "#include \"($game|frontend)/" -- src/platform || true)
bad+=$(git grep -n -E "#include \"($game)/" -- src/frontend 2>/dev/null || true)
if [ -n "$bad" ]; then
  echo "layer breach:"; echo "$bad"; exit 1
fi
echo "layers: clean"
