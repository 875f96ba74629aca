#!/usr/bin/env bash
# Prints the dashboards' figure under the stand-in's load mode: the frames the user sees, in the release host's
# own engine (built first). With --chromium, builds the UI with the dashboards' timing marks instead (a bench
# build of its own, never the shipped one) and runs it in headless Chromium. Arguments go to
# web/scripts/bench-dashboards.mjs (--seconds 60, --agents 200, --queues 20, --json, --chromium).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh" >/dev/null
if [[ " $* " == *" --chromium "* ]]; then
  (cd "$ROOT/web" && npx vite build --mode bench --outDir ../dist-bench --emptyOutDir --logLevel warn)
else
  "$ROOT/scripts/build.sh" release >/dev/null
fi
cd "$ROOT/web"
node scripts/bench-dashboards.mjs "$@"
