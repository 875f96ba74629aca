#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: host unit tests, formatting and static checks,
# the Windows compile check, the web's lint, type check and unit tests, the stand-in server's tests, and
# the end-to-end runs (the real host under Xvfb; the web UI in Chromium against the stand-in server).
# After the build, the steps come in independent groups; where the machine has the cores for it they run
# side by side (QLM_TEST_PARALLEL=1 or 0 decides instead), each group's output printed whole when it ends.
# Every step prints its time, and the run ends with the times of all of them.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ARTIFACTS="${QLM_ARTIFACTS:-$ROOT/test-artifacts}"

if [ -z "${QLM_TEST_SESSION:-}" ]; then
  # The whole run's time counts the setup too.
  export QLM_TEST_STARTED="${QLM_TEST_STARTED:-$(date +%s)}"
  "$ROOT/scripts/setup.sh" || exit 1
  # Everything below runs on a private session bus (the Secret Service lives there).
  exec dbus-run-session -- env QLM_TEST_SESSION=1 bash "$0" "$@"
fi

mkdir -p "$ARTIFACTS"
TMP="$(mktemp -d)"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$TMP"
}
trap cleanup EXIT

# A throwaway home for the services and the programs under test.
export HOME="$TMP/home" XDG_RUNTIME_DIR="$TMP/run" XDG_DATA_HOME="$TMP/home/.local/share" XDG_CONFIG_HOME="$TMP/home/.config"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export npm_config_cache="${npm_config_cache:-/root/.npm}"

# Secret Service (the OS credential store on Linux).
echo -n "qlm-test" | gnome-keyring-daemon --unlock --components=secrets --daemonize >"$TMP/keyring.env" 2>/dev/null || true
# Audio server with a null sink and source (the microphone commands read and toggle its default source).
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  -L "module-native-protocol-unix" -L "module-null-sink sink_name=qlm_sink" \
  -L "module-null-source source_name=qlm_mic description=QLM_Test_Microphone" >"$TMP/pulse.log" 2>&1 &
PIDS+=($!)
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
# A display of its own for each group that shows the host's windows: window focus and stacking stay
# the business of one run at a time.
DISPLAYS=()
new_display() {
  local n
  for _ in $(seq 20); do
    n=$((90 + RANDOM % 400))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$TMP/xvfb-$n.log" 2>&1 &
  PIDS+=($!)
  DISPLAYS+=(":$n")
}
new_display
new_display
export DISPLAY="${DISPLAYS[0]}"

# A step's verdict goes to the results files too, so groups that run in the background report back.
RESULTS="$TMP/results"
TIMES="$TMP/times"
LEFT_OUT="$TMP/left-out"
: >"$RESULTS"
: >"$TIMES"
: >"$LEFT_OUT"
RUN_START=$SECONDS
# QLM_TEST_ONLY="<extended regex>" runs only the steps whose names match it (the build always runs); each
# step it leaves out is named, and the run says at its end that it was partial.
step() {
  local name="$1"; shift
  if [ -n "${QLM_TEST_ONLY:-}" ] && [ "$name" != "host build" ] && ! [[ $name =~ $QLM_TEST_ONLY ]]; then
    echo "::: $name: left out (QLM_TEST_ONLY)"
    echo "$name" >>"$LEFT_OUT"
    return 0
  fi
  echo "::: $name"
  local start=$SECONDS verdict=ok
  if ! "$@"; then
    verdict=FAILED
    echo "$name" >>"$RESULTS"
  fi
  echo "::: $name: $verdict ($((SECONDS - start)) s)"
  printf '%6d s  %-6s  %s\n' "$((SECONDS - start))" "$verdict" "$name" >>"$TIMES"
}

HOST_BUILD="$ROOT/host/build/default"
# A host run that hangs (a page call that never answers, a window that never shows) fails its own step after
# this many seconds, so the rest of the runs still report.
HOST_RUN_LIMIT="${QLM_HOST_RUN_LIMIT:-1200}"
E2E_DIR="$ROOT/host/tests/e2e"

host_checks() {
  step "host unit tests" ctest --test-dir "$HOST_BUILD" --output-on-failure -j2
  step "host formatting" bash -c "cd '$ROOT/host' && find src tests tools -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run -Werror"
  step "host static analysis" bash -c "cd '$ROOT/host' && find src/lib src/logs src/deep_link src/window_size src/tray src/mic_system -name '*.cpp' 2>/dev/null | xargs -P2 -n4 clang-tidy -p '$HOST_BUILD' --quiet --warnings-as-errors='*' 2>/dev/null"
  step "windows sources (mingw-w64)" "$ROOT/scripts/check-windows.sh"
  step "windows tests (mingw-w64, under Wine)" "$ROOT/scripts/windows-tests.sh"
  step "host fuzzing (libFuzzer, 30 s a target)" "$ROOT/scripts/fuzz.sh" 30
}

web_checks() {
  step "web lint" bash -c "cd '$ROOT/web' && npx eslint . && npx prettier --check . >/dev/null"
  # The stand-in keeps no lint tools of its own; the web's check its modules for import circles.
  step "stand-in lint" bash -c "cd '$ROOT/devserver' && '$ROOT/web/node_modules/.bin/eslint' --config '$ROOT/web/eslint.devserver.config.js' src"
  step "web type check" bash -c "cd '$ROOT/web' && npx tsc --noEmit -p tsconfig.json"
  step "web unit tests" bash -c "cd '$ROOT/web' && npx vitest run"
  if [ -f "$ROOT/web/scripts/check-css.mjs" ]; then
    step "built CSS holds in Chromium 102" node "$ROOT/web/scripts/check-css.mjs"
  fi
  if compgen -G "$ROOT/devserver/*.test.mjs" >/dev/null; then
    step "stand-in server tests" bash -c "cd '$ROOT/devserver' && timeout -k 10 $HOST_RUN_LIMIT node --test"
  fi
}

# Every host run but the ones the second group takes; a new *_e2e.mjs file joins by itself.
host_runs() {
  export DISPLAY="${DISPLAYS[0]}"
  step "host end-to-end (Xvfb)" bash -c "cd '$ROOT' && timeout -k 10 $HOST_RUN_LIMIT node host/tests/e2e/host_e2e.mjs '$HOST_BUILD/quilmo-desktop' '$ARTIFACTS'"
  local file name
  for file in "$E2E_DIR"/*_e2e.mjs; do
    name="$(basename "$file" _e2e.mjs)"
    case "$name" in host | sso | tour | run_command) continue ;; esac
    step "host end-to-end: $name (Xvfb)" bash -c "cd '$ROOT' && timeout -k 10 $HOST_RUN_LIMIT node '$file' '$HOST_BUILD/quilmo-desktop' '$ARTIFACTS'"
  done
  if [ -f "$E2E_DIR/sso_e2e.mjs" ]; then
    step "host end-to-end: single sign-on (Xvfb)" bash -c "cd '$ROOT' && timeout -k 10 $HOST_RUN_LIMIT node host/tests/e2e/sso_e2e.mjs '$ARTIFACTS'"
  fi
}

# The tour and the run command, on the second display.
host_tour() {
  export DISPLAY="${DISPLAYS[1]}"
  step "host end-to-end: tour (Xvfb)" bash -c "cd '$ROOT' && timeout -k 10 $HOST_RUN_LIMIT node host/tests/e2e/tour_e2e.mjs '$HOST_BUILD/quilmo-desktop' '$ARTIFACTS'"
  if [ -f "$E2E_DIR/run_command_e2e.mjs" ]; then
    step "the run command, three times" bash -c "cd '$ROOT' && timeout -k 10 $HOST_RUN_LIMIT node host/tests/e2e/run_command_e2e.mjs '$ARTIFACTS'"
  fi
}

web_runs() {
  if compgen -G "$ROOT/web/e2e/*.e2e.ts" >/dev/null; then
    step "web end-to-end (Chromium)" bash -c "cd '$ROOT/web' && npx playwright test"
  fi
}

# Everything needs the build (the host, and the web UI it embeds, which the browser runs serve too).
step "host build" "$ROOT/scripts/build.sh" default
if [ -s "$RESULTS" ]; then
  echo "FAILED: host build"
  exit 1
fi

ALL_GROUPS="host_checks web_checks host_runs host_tour web_runs"
# QLM_TEST_GROUPS="host_runs host_tour" runs only those groups (after the build).
read -r -a GROUPS_TO_RUN <<<"${QLM_TEST_GROUPS:-$ALL_GROUPS}"
for g in $ALL_GROUPS; do
  [[ " ${GROUPS_TO_RUN[*]} " == *" $g "* ]] || echo "group $g (QLM_TEST_GROUPS)" >>"$LEFT_OUT"
done
# The groups share nothing but the machine. Side by side they take about as long as the longest of them,
# but each wants a core or two of its own (the host runs draw on the processor, the browser runs start
# Chromium and the stand-in, the checks compile): with fewer cores than that, the runs' waits were seen
# to run out, and there the groups go one after the other.
CORES="$(nproc 2>/dev/null || echo 1)"
PARALLEL="${QLM_TEST_PARALLEL:-$([ "$CORES" -ge 6 ] && echo 1 || echo 0)}"
if [ "$PARALLEL" = 1 ]; then
  echo "::: ${#GROUPS_TO_RUN[@]} groups side by side on $CORES cores"
  GROUP_PIDS=()
  for g in "${GROUPS_TO_RUN[@]}"; do
    (
      start=$SECONDS
      "$g"
      echo "::: group $g ended ($((SECONDS - start)) s)"
    ) >"$TMP/group-$g.log" 2>&1 &
    GROUP_PIDS+=($!)
    echo "::: group $g started"
  done
  for i in "${!GROUPS_TO_RUN[@]}"; do
    wait "${GROUP_PIDS[$i]}"
    cat "$TMP/group-${GROUPS_TO_RUN[$i]}.log"
  done
else
  echo "::: ${#GROUPS_TO_RUN[@]} groups one after the other on $CORES cores"
  for g in "${GROUPS_TO_RUN[@]}"; do
    start=$SECONDS
    "$g"
    echo "::: group $g ended ($((SECONDS - start)) s)"
  done
fi

echo "::: step times"
cat "$TIMES"
echo "::: the whole run: $(($(date +%s) - ${QLM_TEST_STARTED:-$(date +%s)})) s, $((SECONDS - RUN_START)) s of it after the setup"
mapfile -t FAILED <"$RESULTS"
mapfile -t SKIPPED <"$LEFT_OUT"
if ((${#FAILED[@]})); then
  echo "FAILED: ${FAILED[*]}"
  exit 1
fi
if ((${#SKIPPED[@]})); then
  # A CI reader takes the exit status; the line says plainly that not everything ran.
  echo "partial run: the steps that ran passed; ${#SKIPPED[@]} left out (${SKIPPED[*]})"
  exit 0
fi
echo "all tests passed"
