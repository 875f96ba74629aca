#!/usr/bin/env bash
# Sets up what is missing, builds, starts the stand-in contact-centre server and then the desktop app
# against it. Without a display (no DISPLAY set) the app runs on a virtual one.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" default
# quilmo: links (the return of a single sign-on among them) open this build.
"$ROOT/scripts/install-desktop-entry.sh" "$ROOT/host/build/default/quilmo-desktop"

PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done' EXIT

# The stand-in contact-centre server and the SIP server; stack.sh prints the demo users.
export STACK_PID_FILE="$(mktemp)"
PORT="${QLM_DEVSERVER_PORT:-4010}" bash "$ROOT/devserver/stack.sh" --background
mapfile -t PIDS <"$STACK_PID_FILE"

APP="$ROOT/host/build/default/quilmo-desktop"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  Xvfb :71 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  PIDS+=($!)
  export DISPLAY=:71
  export QTWEBENGINE_REMOTE_DEBUGGING="${QTWEBENGINE_REMOTE_DEBUGGING:-127.0.0.1:9222}"
  echo "No display: the app runs on Xvfb $DISPLAY; inspect it at http://$QTWEBENGINE_REMOTE_DEBUGGING"
fi
"$APP" "$@"
