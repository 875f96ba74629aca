#!/usr/bin/env bash
# Registers the built desktop app as the current user's handler of quilmo: links (the freedesktop way:
# a desktop entry plus the default association). The app itself only ever reads this registration.
# Usage: scripts/install-desktop-entry.sh [path/to/quilmo-desktop]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
APP="$(realpath "${1:-$ROOT/host/build/default/quilmo-desktop}")"
[ -x "$APP" ] || { echo "not an executable: $APP" >&2; exit 1; }

DATA="${XDG_DATA_HOME:-$HOME/.local/share}"
CONFIG="${XDG_CONFIG_HOME:-$HOME/.config}"
ID=quilmo-desktop.desktop
mkdir -p "$DATA/applications" "$CONFIG"

# The application icon, in the user's icon theme folders under the entry's Icon name.
for size in 32 128 256; do
  file="$ROOT/host/icons/${size}x${size}.png"
  [ "$size" = 256 ] && file="$ROOT/host/icons/128x128@2x.png"
  mkdir -p "$DATA/icons/hicolor/${size}x${size}/apps"
  cp "$file" "$DATA/icons/hicolor/${size}x${size}/apps/quilmo-desktop.png"
done
mkdir -p "$DATA/icons/hicolor/scalable/apps"
cp "$ROOT/host/icons/icon.svg" "$DATA/icons/hicolor/scalable/apps/quilmo-desktop.svg"

# Exec quoting: inside double quotes, backslash, double quote, backquote and dollar are escaped; then the
# value itself doubles every backslash.
quoted="$(printf '%s' "$APP" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')"
cat >"$DATA/applications/$ID" <<ENTRY
[Desktop Entry]
Type=Application
Name=Quilmo Desktop
Comment=Quilmo Desktop - Unified Communications
Exec="$quoted" %u
Icon=quilmo-desktop
Terminal=false
NoDisplay=true
MimeType=x-scheme-handler/quilmo;
ENTRY

# The default association, in the user's mimeapps.list, replacing an older one for the scheme.
LIST="$CONFIG/mimeapps.list"
touch "$LIST"
awk -v entry="x-scheme-handler/quilmo=$ID;" '
  /^\[/ { if (inDefault && !done) { print entry; done = 1 } inDefault = ($0 == "[Default Applications]") }
  inDefault && /^x-scheme-handler\/quilmo=/ { next }
  { print }
  END {
    if (!done) { if (!inDefault) print "[Default Applications]"; print entry }
  }' "$LIST" >"$LIST.tmp" && mv "$LIST.tmp" "$LIST"
command -v update-desktop-database >/dev/null && update-desktop-database "$DATA/applications" 2>/dev/null || true
echo "quilmo: links now open $APP"
