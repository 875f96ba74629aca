#!/usr/bin/env bash
# Compiles every Windows-only source with mingw-w64 (no Windows machine exists here to run them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null || CXX=x86_64-w64-mingw32-g++
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
# Only the header-only JSON library is taken from the Linux include tree.
mkdir -p "$OUT/include" && ln -s /usr/include/nlohmann "$OUT/include/nlohmann"
INCLUDES=(-I"$OUT/include")
for d in lib logs deep_link window_size tray mic_system updater platform/win32; do INCLUDES+=(-I"$ROOT/host/src/$d"); done
mapfile -t SOURCES < <(find "$ROOT/host/src" -path '*/win32/*' -name '*.cpp' | sort)
if ((${#SOURCES[@]} == 0)); then echo "windows: no sources"; exit 0; fi
status=0
for src in "${SOURCES[@]}"; do
  if "$CXX" -std=c++20 -Wall -Wextra -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN "${INCLUDES[@]}" -c "$src" -o "$OUT/$(basename "$src").o"; then
    echo "windows: ok ${src#"$ROOT"/}"
  else
    echo "windows: FAILED ${src#"$ROOT"/}"; status=1
  fi
done
exit $status
