#!/usr/bin/env bash
# Makes the application's icon files in host/icons/ from its drawing, host/icons/icon.svg: the PNG sizes
# (the 32 x 32 one is the window's and the tray's) and the Windows .ico. The results are kept in the
# repository, so a build needs neither tool; run this again after changing the drawing.
# Needs rsvg-convert (Debian: librsvg2-bin) and icotool (Debian: icoutils).
set -euo pipefail
ICONS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../host/icons" && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

png() { rsvg-convert --width "$1" --height "$1" --format png "$ICONS/icon.svg" --output "$2"; }
png 32 "$ICONS/32x32.png"
png 128 "$ICONS/128x128.png"
png 256 "$ICONS/128x128@2x.png"
for size in 16 24 32 48 64 128 256; do png "$size" "$TMP/$size.png"; done
# 256 is stored as PNG inside the .ico (as Windows expects for that size), the others as bitmaps.
icotool --create --output "$ICONS/icon.ico" "$TMP"/{16,24,32,48,64,128}.png --raw "$TMP/256.png"
echo "icons written to $ICONS"
