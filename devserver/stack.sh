#!/usr/bin/env bash
# Runs the stand-in server and the SIP server together until interrupted, printing the demo
# credentials. Environment: PORT (4010) for the stand-in server; SIP_* as in sip/start.sh.
# With --background it starts both, waits until they answer, writes their process ids to
# $STACK_PID_FILE (default /tmp/quilmo-stack.pids) and returns.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
port=${PORT:-4010}
ws_port=${SIP_WS_PORT:-8080}
# The SIP server mirrors its messages here; the stand-in keeps the call history from them.
trace_port=${SIP_TRACE_PORT:-$((ws_port + 1000))}
pid_file=${STACK_PID_FILE:-/tmp/quilmo-stack.pids}
log_dir=${STACK_LOG_DIR:-/tmp}

[ -d "$here/node_modules/ws" ] || (cd "$here" && npm ci --silent)

wait_port() {
  local port=$1 tries=100
  until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "port $port did not open" >&2; return 1; }
    sleep 0.1
  done
}

node "$here/server.mjs" --port "$port" --sip-server "ws://127.0.0.1:$ws_port" --sip-trace-port "$trace_port" >"$log_dir/quilmo-devserver.log" 2>&1 &
dev_pid=$!
sip_pid=""
if command -v kamailio >/dev/null; then
  SIP_TRACE_PORT="$trace_port" bash "$root/sip/start.sh" >"$log_dir/quilmo-sip.log" 2>&1 &
  sip_pid=$!
else
  echo "kamailio not installed: the phone will not register" >&2
fi

stop() {
  kill "$dev_pid" 2>/dev/null || true
  [ -z "$sip_pid" ] || kill "$sip_pid" 2>/dev/null || true
}

if ! wait_port "$port" || { [ -n "$sip_pid" ] && ! wait_port "$ws_port"; }; then
  stop
  exit 1
fi

echo "$dev_pid $sip_pid" >"$pid_file"
sed -n 's/^\[devserver\] //p' "$log_dir/quilmo-devserver.log"
# The server speaks https when given a certificate (DEVSERVER_TLS_CERT and _KEY), as the app needs.
scheme=http
[ -z "${DEVSERVER_TLS_CERT:-}" ] || scheme=https
echo "Servidor para o login: $scheme://127.0.0.1:$port   (SIP: ws://127.0.0.1:$ws_port)"
echo "Logs: $log_dir/quilmo-devserver.log $log_dir/quilmo-sip.log"

if [ "${1:-}" = "--background" ]; then
  exit 0
fi
trap 'stop; exit 0' INT TERM
wait "$dev_pid"
stop
