#!/usr/bin/env bash
# Builds the UI with the dashboards' timing marks (a bench build of its own, never the shipped one) and prints
# the dashboards' figures under the stand-in's load mode. Arguments go to web/scripts/bench-dashboards.mjs
# (--seconds 60, --agents 200, --queues 20, --json).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh" >/dev/null
cd "$ROOT/web"
npx vite build --mode bench --outDir ../dist-bench --emptyOutDir --logLevel warn
node scripts/bench-dashboards.mjs "$@"
