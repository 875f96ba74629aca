#!/usr/bin/env bash
# Sets up what is missing, builds, starts the stand-in contact-centre server and then the desktop app
# against it. Without a display (no DISPLAY set) the app runs on a virtual one; without an audio server
# it gets one of its own with a null microphone and speaker. When the app ends, everything this script
# started ends with it.
#
# The demo's folder (QLM_DEMO_DIR, else ~/.local/state/quilmo-desktop-demo) keeps what a run made for the
# next: the stand-in's state and keys, its certificate, and the app's own profile, so a second run goes on
# from the first (signed in, the reports it saved still there). --fresh starts from nothing instead: it
# deletes the folder, but only one the demo made itself (it holds the demo's marker file), never another
# that QLM_DEMO_DIR may name by mistake.
#   scripts/run.sh [--fresh] [app arguments...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FRESH=0
if [ "${1:-}" = "--fresh" ]; then
  FRESH=1
  shift
fi
DEMO_DIR="${QLM_DEMO_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/quilmo-desktop-demo}"
# Written into the demo's folder when the demo makes it.
DEMO_MARKER=".quilmo-desktop-demo"
# Refused before anything is set up or built, so nothing of that folder is touched.
if ((FRESH)) && { [ -e "$DEMO_DIR" ] || [ -L "$DEMO_DIR" ]; } &&
  { [ -L "$DEMO_DIR" ] || [ ! -d "$DEMO_DIR" ] || [ -L "$DEMO_DIR/$DEMO_MARKER" ] || [ ! -f "$DEMO_DIR/$DEMO_MARKER" ]; }; then
  echo "--fresh recusado: a pasta $DEMO_DIR não foi criada pela demonstração (não tem o arquivo $DEMO_MARKER), e nada foi apagado. Escolha outra pasta em QLM_DEMO_DIR ou apague esta você mesmo." >&2
  exit 1
fi
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" default
# quilmo: links (the return of a single sign-on among them) open this build.
"$ROOT/scripts/install-desktop-entry.sh" "$ROOT/host/build/default/quilmo-desktop"

if ((FRESH)); then
  rm -rf "$DEMO_DIR"
  echo "Demonstração do zero: o servidor e o app esquecem o que as execuções anteriores guardaram."
fi
if [ ! -e "$DEMO_DIR" ]; then
  mkdir -p "$DEMO_DIR"
  echo "Pasta da demonstração do Quilmo Desktop; scripts/run.sh --fresh apaga esta pasta inteira." >"$DEMO_DIR/$DEMO_MARKER"
fi
chmod 700 "$DEMO_DIR"
# What lasts only as long as this run (the audio server's socket, the servers' process ids).
RUN_DIR="$(mktemp -d)"
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  # Each gets a moment to go; whatever is still there then is ended for good.
  for _ in $(seq 50); do
    local alive=0
    for p in "${PIDS[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

PORT="${QLM_DEVSERVER_PORT:-4010}"
if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
  echo "A porta $PORT já está em uso (QLM_DEVSERVER_PORT escolhe outra)." >&2
  exit 1
fi

# The app reaches servers over https only, so the stand-in server gets a certificate of its own, made
# here once and kept while it is good for another day; the app trusts exactly that certificate (by its
# key), nothing more.
TLS_DIR="$DEMO_DIR/tls"
if ! openssl x509 -in "$TLS_DIR/cert.pem" -noout -checkend 86400 >/dev/null 2>&1 || [ ! -s "$TLS_DIR/key.pem" ]; then
  mkdir -p "$TLS_DIR"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TLS_DIR/key.pem" -out "$TLS_DIR/cert.pem" -days 30 \
    -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" 2>/dev/null
fi
SPKI="$(openssl x509 -in "$TLS_DIR/cert.pem" -pubkey -noout | openssl pkey -pubin -outform der |
  openssl dgst -sha256 -binary | base64)"
export DEVSERVER_TLS_CERT="$TLS_DIR/cert.pem" DEVSERVER_TLS_KEY="$TLS_DIR/key.pem"
# The stand-in's sessions, signing key and what the users saved, for the next run.
export DEVSERVER_STATE_FILE="$DEMO_DIR/stand-in/state.json"
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --ignore-certificate-errors-spki-list=$SPKI"
# The update check asks the stand-in's manifest (a debug build honours this; its key signs the releases).
export QLM_UPDATER_ENDPOINT="https://127.0.0.1:$PORT/updates/v1/desktop/{{target}}/{{arch}}/{{current_version}}"

# Calls need an audio server; a machine without one gets a private one with a null sink and source.
if ! pactl info >/dev/null 2>&1; then
  mkdir -p "$RUN_DIR/pulse"
  PULSE_RUNTIME_PATH="$RUN_DIR/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L "module-native-protocol-unix socket=$RUN_DIR/pulse/native" -L "module-null-sink sink_name=qlm_sink" \
    -L "module-null-source source_name=qlm_mic description=Microfone_nulo" >"$RUN_DIR/pulse.log" 2>&1 &
  PIDS+=($!)
  export PULSE_SERVER="unix:$RUN_DIR/pulse/native"
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  echo "Sem servidor de áudio: o app usa um próprio, com microfone e alto-falante nulos."
fi

# The stand-in contact-centre server and the SIP server; stack.sh prints the demo users and the
# address to sign in with.
export STACK_PID_FILE="$RUN_DIR/stack.pids" STACK_LOG_DIR="${STACK_LOG_DIR:-/tmp}"
PORT="$PORT" bash "$ROOT/devserver/stack.sh" --background
read -ra STACK_PIDS <"$STACK_PID_FILE"
PIDS+=("${STACK_PIDS[@]}")

APP="$ROOT/host/build/default/quilmo-desktop"
# The app's profile (its remembered session, its local data, its logs) lives with the stand-in's state, so
# the two always belong together; the user's own data folder still tells where the link handler is.
REAL_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
export XDG_DATA_DIRS="$REAL_DATA_HOME:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export XDG_DATA_HOME="$DEMO_DIR/app/data" XDG_CACHE_HOME="$DEMO_DIR/app/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # The first display number nobody holds.
  DISPLAY_NUM=71
  while [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] || [ -e "/tmp/.X$DISPLAY_NUM-lock" ]; do DISPLAY_NUM=$((DISPLAY_NUM + 1)); done
  Xvfb ":$DISPLAY_NUM" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  PIDS+=($!)
  export DISPLAY=":$DISPLAY_NUM"
  export QTWEBENGINE_REMOTE_DEBUGGING="${QTWEBENGINE_REMOTE_DEBUGGING:-127.0.0.1:9222}"
  echo "Sem tela: o app roda no Xvfb $DISPLAY; inspecione em http://$QTWEBENGINE_REMOTE_DEBUGGING"
fi
# Not exec: the trap above ends the servers once the app has ended.
status=0
"$APP" "$@" || status=$?
exit "$status"
