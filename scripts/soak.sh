#!/usr/bin/env bash
# A compressed shift in the real host (built first) against the stand-in and the SIP server, on a display,
# session bus, keyring and audio server of its own: prints the memory, the open time, the toasts and the
# messages lost or repeated every minute. Arguments go to scripts/soak.mjs (--minutes 20, --warmup 2, --alternate, --every 10,
# --unfocused, the pace: --agent, --messages, --calls, --offer-every, --restart-every, --turn, --presence). The tree's
# memory is counted within the tree (scripts/lib/tree_pss.mjs), each renderer's by allocator (scripts/lib/renderer_memory.mjs).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${QLM_SOAK_PRESET:-default}"

if [ -z "${QLM_SOAK_SESSION:-}" ]; then
  "$ROOT/scripts/setup.sh" >/dev/null
  "$ROOT/scripts/build.sh" "$PRESET" >/dev/null
  exec dbus-run-session -- env QLM_SOAK_SESSION=1 bash "$0" "$@"
fi

TMP="$(mktemp -d)"
PULSE_PID=""
cleanup() {
  [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
export HOME="$TMP/home" XDG_RUNTIME_DIR="$TMP/run"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export npm_config_cache="${npm_config_cache:-/root/.npm}"
echo -n "qlm-soak" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>&1 || true
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  -L "module-native-protocol-unix" -L "module-null-sink sink_name=qlm_sink" \
  -L "module-null-source source_name=qlm_mic description=QLM_Soak_Microphone" >"$TMP/pulse.log" 2>&1 &
PULSE_PID=$!
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"

cd "$ROOT"
node scripts/soak.mjs "host/build/$PRESET/quilmo-desktop" "$@"
