#!/usr/bin/env bash
# Builds the release host and prints the figure of a large report export's save in it (scripts/bench-save.mjs:
# 10,000, 25,000 and 50,000 rows, from the save dialog's answer to the file on the disk, with the page's
# longest busy stretch). Arguments go to the script (--rounds N).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh" >/dev/null
"$ROOT/scripts/build.sh" release >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :73 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  trap 'kill $XPID' EXIT
  export DISPLAY=:73
fi
exec dbus-run-session -- node "$ROOT/scripts/bench-save.mjs" "$ROOT/host/build/release/quilmo-desktop" "$@"
