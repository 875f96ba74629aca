#!/usr/bin/env bash
# Builds the web UI and the host (the web build is a step of the host build).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${1:-default}"
cd "$ROOT/host"
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET"
