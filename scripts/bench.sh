#!/usr/bin/env bash
# Builds the release host and prints its figures (sizes, start to first paint, memory).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" release >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :72 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  trap 'kill $XPID' EXIT
  export DISPLAY=:72
fi
node "$ROOT/scripts/bench.mjs" "$ROOT/host/build/release/quilmo-desktop"
