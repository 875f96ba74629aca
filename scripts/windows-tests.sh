#!/usr/bin/env bash
# Builds the Windows test suite with mingw-w64 (GoogleTest from Debian's sources, the plain C++ core of the
# host and every Windows implementation) and runs it under Wine in a prefix of its own. The audio server and
# the display are the ones the caller runs (PULSE_SERVER, DISPLAY); without them those tests are skipped.
# Arguments go to the test executable (--gtest_filter=...); QLM_WINDOWS_BUILD names the build folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${QLM_WINDOWS_BUILD:-$ROOT/host/build/windows}"
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null || CXX=x86_64-w64-mingw32-g++
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE="$(command -v wine64 || command -v wine)"
GTEST=/usr/src/googletest
SRC="$ROOT/host/src"
mkdir -p "$OUT/obj" "$OUT/include"
# Header-only libraries come from the Linux include tree; the log library is used in its header-only form.
for lib in nlohmann spdlog fmt; do ln -sfn "/usr/include/$lib" "$OUT/include/$lib"; done

FLAGS=(-std=c++20 -O1 -g0 -Wall -Wextra -Wno-missing-field-initializers -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN
  -DFMT_HEADER_ONLY -I"$OUT/include" -I"$GTEST/googletest/include" -I"$GTEST/googletest")
for d in lib logs deep_link window_size tray mic_system updater platform/win32; do FLAGS+=(-I"$SRC/$d"); done

# The core without the parts built on libraries that have no mingw-w64 build here (brotli, and the assets
# decoded with it; libsodium, libzip, zlib), and the POSIX half of the log file, which Windows replaces.
mapfile -t CORE < <(find "$SRC/lib" "$SRC/logs" "$SRC/deep_link" "$SRC/window_size" "$SRC/tray" "$SRC/mic_system" \
  "$SRC/updater" -maxdepth 1 -name '*.cpp' | grep -v -E '/(asset_table|prepared_assets|log_commands|zip_writer|update_archive|update_signature|append_file_posix)\.cpp$' | sort)
mapfile -t WIN < <(find "$SRC/platform/win32" -name '*.cpp' | sort)
mapfile -t TESTS < <(find "$ROOT/host/tests/windows" -name 'test_*.cpp' | sort)

# Objects are rebuilt only when older than their source, or, for ours, than any header of ours (GoogleTest
# takes the longest and never changes). At most one compiler per core: each takes hundreds of MB.
JOBS="$(nproc)"
running=0
status=0
objects=()
compile() {
  local src="$1" obj
  obj="$OUT/obj/$(echo "$1" | sed "s|$ROOT/||; s|/|_|g").o"
  objects+=("$obj")
  local stale=0
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    stale=1
  elif [[ "$src" != "$GTEST"/* ]] && [ -n "$(find "$SRC" "$ROOT/host/tests/windows" -name '*.h' -newer "$obj" -print -quit)" ]; then
    stale=1
  fi
  ((stale)) || return 0
  if ((running >= JOBS)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  "$CXX" "${FLAGS[@]}" -c "$src" -o "$obj" &
  running=$((running + 1))
}
for s in "$GTEST/googletest/src/gtest-all.cc" "$GTEST/googletest/src/gtest_main.cc" "${CORE[@]}" "${WIN[@]}" "${TESTS[@]}"; do
  compile "$s"
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
((status == 0)) || { echo "windows: build FAILED"; exit 1; }
"$CXX" -static -o "$OUT/qlm_windows_tests.exe" "${objects[@]}" \
  -lole32 -loleaut32 -luuid -lpropsys -lshell32 -ladvapi32 -ldwmapi -luser32 -lgdi32
"$CXX" -static -O1 -o "$OUT/msiexec.exe" "$ROOT/host/tests/windows/msiexec_standin.cpp"

# A prefix of its own for each run: no prompts, no network, nothing shared with another run.
PREFIX="$(mktemp -d)"
trap 'WINEPREFIX="$PREFIX" /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$PREFIX"' EXIT
export WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;msiexec.exe=n" WINEARCH=win64
start=$SECONDS
"$WINE" wineboot -i >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
echo "windows: prefix made in $((SECONDS - start)) s"
# The Windows Installer's place holds the stand-in that writes down its command line.
cp "$OUT/msiexec.exe" "$PREFIX/drive_c/windows/system32/msiexec.exe"

audio=()
if [ -n "${PULSE_SERVER:-}" ] && command -v pactl >/dev/null && pactl info >/dev/null 2>&1; then audio=(QLM_WIN_AUDIO=1); fi
env "${audio[@]}" "$WINE" "$OUT/qlm_windows_tests.exe" "$@" || status=1
exit $status
