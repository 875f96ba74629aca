#!/usr/bin/env bash
# Builds the release host, then prints each figure beside the same figure of an empty Qt WebEngine window
# (sizes, start to first paint and to the sign-in form, memory, a toast's cost). The empty window is built
# apart from the checkout; its executable is the argument, or QLM_FLOOR_BINARY:
#   scripts/bench.sh path/to/qt-floor
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FLOOR="${1:-${QLM_FLOOR_BINARY:-}}"
if [ -z "$FLOOR" ] || [ ! -x "$FLOOR" ]; then
  echo "bench: the empty window's executable is missing: scripts/bench.sh PATH, or QLM_FLOOR_BINARY=PATH" >&2
  exit 2
fi
FLOOR="$(cd "$(dirname "$FLOOR")" && pwd)/$(basename "$FLOOR")"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" release >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :72 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  trap 'kill $XPID' EXIT
  export DISPLAY=:72
fi
node "$ROOT/scripts/bench.mjs" "$ROOT/host/build/release/quilmo-desktop" "$FLOOR"
