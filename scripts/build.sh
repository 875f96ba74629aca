#!/usr/bin/env bash
# Builds the web UI and the host (the web build is a step of the host build).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${1:-default}"
cd "$ROOT/host"
# A checkout moved or copied brings a build folder whose cache names the old place, which CMake refuses;
# that cache (not the built files) is set aside, so the build configures anew where it now is.
BUILD_DIR="$ROOT/host/build/$PRESET"
CACHED_DIR="$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null || true)"
if [ -n "$CACHED_DIR" ] &&
  [ "$(cd "$CACHED_DIR" 2>/dev/null && pwd -P)" != "$(cd "$BUILD_DIR" && pwd -P)" ]; then
  echo "build: the build folder was made at $CACHED_DIR; configuring it anew here"
  rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
fi
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
