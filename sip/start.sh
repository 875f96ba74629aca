#!/usr/bin/env bash
# Runs the SIP server (Kamailio) in the foreground for the tests and the demo.
# Environment (all optional): SIP_RUNTIME_DIR (/tmp/quilmo-sip), SIP_ADDR (127.0.0.1),
# SIP_PORT (5060, UDP), SIP_WS_PORT (8080, ws://), SIP_WSS_PORT (8443, wss://), SIP_DEBUG (1),
# SIP_TRACE_PORT (none): a UDP port on 127.0.0.1 that gets a copy of every SIP message (the stand-in
# server's --sip-trace-port, from which it keeps the call history).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runtime=${SIP_RUNTIME_DIR:-/tmp/quilmo-sip}
addr=${SIP_ADDR:-127.0.0.1}

command -v kamailio >/dev/null || {
  echo "kamailio is not installed (apt-get install kamailio kamailio-websocket-modules kamailio-tls-modules)" >&2
  exit 3
}

mpath=""
for d in /usr/lib/x86_64-linux-gnu/kamailio/modules /usr/lib/kamailio/modules /usr/lib64/kamailio/modules; do
  if [ -f "$d/websocket.so" ]; then mpath="$d/"; break; fi
done
[ -n "$mpath" ] || { echo "kamailio websocket module not found" >&2; exit 3; }

mkdir -p "$runtime"
node "$root/devserver/sip-accounts.mjs" --db-text "$runtime/db" --domain "$addr"

# A self-signed certificate for wss:// (browsers need --ignore-certificate-errors or a trust exception).
if [ ! -s "$runtime/cert.pem" ] || [ ! -s "$runtime/key.pem" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 825 -subj "/CN=$addr" \
    -addext "subjectAltName=IP:$addr" -keyout "$runtime/key.pem" -out "$runtime/cert.pem" 2>/dev/null
fi
cat >"$runtime/tls.cfg" <<TLS
[server:default]
method = TLSv1.2+
verify_certificate = no
require_certificate = no
private_key = $runtime/key.pem
certificate = $runtime/cert.pem

[client:default]
method = TLSv1.2+
verify_certificate = no
require_certificate = no
TLS

# The nonce secret is made fresh for every start rather than kept in the configuration.
secret=$(openssl rand -hex 16)
sed -e "s#@@ADDR@@#$addr#g" \
  -e "s#@@SIP_PORT@@#${SIP_PORT:-5060}#g" \
  -e "s#@@WS_PORT@@#${SIP_WS_PORT:-8080}#g" \
  -e "s#@@WSS_PORT@@#${SIP_WSS_PORT:-8443}#g" \
  -e "s#@@RUNTIME@@#$runtime#g" \
  -e "s#@@MPATH@@#$mpath#g" \
  -e "s#@@DEBUG@@#${SIP_DEBUG:-1}#g" \
  -e "s#@@AUTH_SECRET@@#$secret#g" \
  -e "s#@@TRACE_PORT@@#${SIP_TRACE_PORT:-0}#g" \
  "$here/kamailio.cfg" >"$runtime/kamailio.cfg"

defines=()
[ -z "${SIP_TRACE_PORT:-}" ] || defines=(-A WITH_TRACE)
exec kamailio "${defines[@]}" -f "$runtime/kamailio.cfg" -DD -E -Y "$runtime" -P "$runtime/kamailio.pid" -m 64 -M 8
