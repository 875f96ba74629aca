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

# The app reaches servers over https only, so the stand-in server gets a certificate of its own, made
# here; the app trusts exactly that certificate (by its key), nothing more.
TLS_DIR="$(mktemp -d)"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TLS_DIR/key.pem" -out "$TLS_DIR/cert.pem" -days 30 \
  -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" 2>/dev/null
SPKI="$(openssl x509 -in "$TLS_DIR/cert.pem" -pubkey -noout | openssl pkey -pubin -outform der |
  openssl dgst -sha256 -binary | base64)"
export DEVSERVER_TLS_CERT="$TLS_DIR/cert.pem" DEVSERVER_TLS_KEY="$TLS_DIR/key.pem"
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --ignore-certificate-errors-spki-list=$SPKI"

# The stand-in contact-centre server and the SIP server; stack.sh prints the demo users.
export STACK_PID_FILE="$(mktemp)"
PORT="${QLM_DEVSERVER_PORT:-4010}" bash "$ROOT/devserver/stack.sh" --background
mapfile -t PIDS <"$STACK_PID_FILE"
echo "Server address for the sign-in page: https://127.0.0.1:${QLM_DEVSERVER_PORT:-4010}"

APP="$ROOT/host/build/default/quilmo-desktop"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  Xvfb :71 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  PIDS+=($!)
  export DISPLAY=:71
  export QTWEBENGINE_REMOTE_DEBUGGING="${QTWEBENGINE_REMOTE_DEBUGGING:-127.0.0.1:9222}"
  echo "No display: the app runs on Xvfb $DISPLAY; inspect it at http://$QTWEBENGINE_REMOTE_DEBUGGING"
fi
"$APP" "$@"
