#!/usr/bin/env bash
# Builds the fuzz targets of the host's parsers of outside input with libFuzzer and AddressSanitizer, runs
# every kept input once (the crash inputs found so far among them), then fuzzes each target for a bounded
# time. New inputs go to a temporary folder: the kept corpus changes only when someone adds to it.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-30}"
CXX="${QLM_FUZZ_CXX:-clang++}"
SRC="$ROOT/host/src"
FUZZ="$ROOT/host/tests/fuzz"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

FLAGS=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -I"$SRC/lib" -I"$SRC/deep_link" -I"$SRC/updater")
declare -A SOURCES=(
  [bridge]="$SRC/lib/bridge_request.cpp $SRC/lib/json_guard.cpp $SRC/lib/base64.cpp"
  [hand_over]="$SRC/deep_link/hand_over.cpp $SRC/lib/json_guard.cpp"
  [link_url]="$SRC/deep_link/link_url.cpp"
  [manifest]="$SRC/updater/update_manifest.cpp $SRC/lib/json_guard.cpp"
)

pids=()
for t in "${!SOURCES[@]}"; do
  # shellcheck disable=SC2086
  "$CXX" "${FLAGS[@]}" "$FUZZ/fuzz_$t.cpp" ${SOURCES[$t]} -o "$OUT/fuzz_$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
status=0
pids=()
names=()
for t in "${!SOURCES[@]}"; do
  (
    mkdir -p "$OUT/new_$t"
    # Every kept input once, whole (the fuzzing below cuts inputs at -max_len).
    "$OUT/fuzz_$t" -runs=1 "$FUZZ/corpus/$t"/* >"$OUT/$t.log" 2>&1
    "$OUT/fuzz_$t" -max_total_time="$SECONDS_EACH" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$OUT/crash_$t-" -print_final_stats=1 "$OUT/new_$t" "$FUZZ/corpus/$t" >>"$OUT/$t.log" 2>&1
  ) &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  t="${names[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$t.log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz: ok $t ($runs runs, no crash)"
  else
    echo "fuzz: CRASH $t"
    tail -40 "$OUT/$t.log"
    for c in "$OUT"/crash_"$t"-*; do [ -e "$c" ] && echo "input kept at $c" && mkdir -p "$ROOT/test-artifacts" && cp "$c" "$ROOT/test-artifacts/"; done
    status=1
  fi
done
exit $status
