#!/usr/bin/env bash
# Builds the release host and the empty window (scripts/floor: one frameless Qt WebEngine view on a custom
# scheme, the cheapest start of the same kind), then prints each figure beside the empty window's (sizes,
# start to first paint and to the sign-in form, memory, a toast's cost). Another empty window's executable
# may be given instead, as the argument or QLM_FLOOR_BINARY:
#   scripts/bench.sh [path/to/qt-floor]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FLOOR="${1:-${QLM_FLOOR_BINARY:-}}"
if [ -n "$FLOOR" ] && [ ! -x "$FLOOR" ]; then
  echo "bench: $FLOOR is not an executable" >&2
  exit 2
fi
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" release >/dev/null
if [ -z "$FLOOR" ]; then
  FLOOR_BUILD="$ROOT/host/build/floor"
  cmake -S "$ROOT/scripts/floor" -B "$FLOOR_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$FLOOR_BUILD" >/dev/null
  FLOOR="$FLOOR_BUILD/qt-floor"
fi
FLOOR="$(cd "$(dirname "$FLOOR")" && pwd)/$(basename "$FLOOR")"
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :72 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  trap 'kill $XPID' EXIT
  export DISPLAY=:72
fi
node "$ROOT/scripts/bench.mjs" "$ROOT/host/build/release/quilmo-desktop" "$FLOOR"
