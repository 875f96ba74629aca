#!/usr/bin/env bash
# Builds the release host and the empty Qt WebEngine window it is measured against, then prints each figure
# beside the empty window's (sizes, start to first paint and to the sign-in form, memory, a toast's cost).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" release >/dev/null
FLOOR_DIR="${QLM_FLOOR_DIR:-$ROOT/../shared/bench}"
FLOOR_BUILD="$ROOT/host/build/qt-floor" sh "$FLOOR_DIR/qt-floor/build.sh" >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :72 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  trap 'kill $XPID' EXIT
  export DISPLAY=:72
fi
node "$ROOT/scripts/bench.mjs" "$ROOT/host/build/release/quilmo-desktop" "$ROOT/host/build/qt-floor/qt-floor" \
  "$FLOOR_DIR/treepss.py"
