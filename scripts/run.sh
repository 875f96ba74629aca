#!/usr/bin/env bash
# Sets up what is missing, builds, starts the stand-in contact-centre server and then the desktop app
# against it. Without a display (no DISPLAY set) the app runs on a virtual one.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" default

PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done' EXIT

DEV_PORT="${QLM_DEVSERVER_PORT:-4010}"
if [ -f "$ROOT/devserver/server.mjs" ]; then
  node "$ROOT/devserver/server.mjs" --port "$DEV_PORT" &
  PIDS+=($!)
  echo "Stand-in server: http://127.0.0.1:$DEV_PORT (enter it as the server address on the sign-in page)"
fi

APP="$ROOT/host/build/default/quilmo-desktop"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  Xvfb :71 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  PIDS+=($!)
  export DISPLAY=:71
  export QTWEBENGINE_REMOTE_DEBUGGING="${QTWEBENGINE_REMOTE_DEBUGGING:-127.0.0.1:9222}"
  echo "No display: the app runs on Xvfb $DISPLAY; inspect it at http://$QTWEBENGINE_REMOTE_DEBUGGING"
fi
"$APP" "$@"
